// navigator.serial's part that the page's host uses, over navigator.usb: the
// chooser (requestPort), the ports granted before (getPorts), and `connect` and
// `disconnect` events whose target is the port. One port object for each USBDevice
// object: after a replug the browser gives a new USBDevice, and so a new port with
// the same ids, as Web Serial does.
'use strict';

// An event about a port, fired at the serial object as Web Serial's events reach
// navigator.serial from the port.
class UsbSerialPortEvent extends Event {
    constructor(type, port) {
        super(type);
        this.port = port;
    }

    get target() { return this.port; }
}

class UsbSerial extends EventTarget {
    // usb: navigator.usb.
    constructor(usb) {
        super();
        this.usb = usb;
        this.ports = new Map();  // USBDevice -> UsbSerialPort
        usb.addEventListener('connect', (event) => this.onConnect(event.device));
        usb.addEventListener('disconnect', (event) => this.onDisconnect(event.device));
    }

    // From a click or a tap only. Rejects (NotFoundError) when the chooser is dismissed.
    async requestPort() {
        const device = await this.usb.requestDevice({filters: usbSerialFilters()});
        return this.portOf(device);
    }

    async getPorts() {
        const devices = await this.usb.getDevices();
        return devices.map((device) => this.portOf(device));
    }

    // Inside.

    portOf(device) {
        let port = this.ports.get(device);
        if (port === undefined) {
            port = new UsbSerialPort(device);
            this.ports.set(device, port);
        }
        return port;
    }

    onConnect(device) {
        this.dispatchEvent(new UsbSerialPortEvent('connect', this.portOf(device)));
    }

    onDisconnect(device) {
        const port = this.ports.get(device);
        if (port === undefined) {
            return;
        }
        this.ports.delete(device);
        port.deviceGone();
        this.dispatchEvent(new UsbSerialPortEvent('disconnect', port));
    }
}
