// A USBDevice and a navigator.usb for the USB drivers' tests under Node. The
// device has the descriptors of a chip of each family, records every control
// transfer, answers control reads from a table, and keeps the rules of WebUSB that
// the drivers live with:
// - transfers need the device open, and bulk transfers a claimed interface;
// - a bulk IN transfer waits until the test hands it a packet; closing the device
//   ends it with AbortError, unplugging with NotFoundError;
// - open() and claimInterface() can be refused as the browser refuses them (the
//   interface held by the system's driver or another tab: NetworkError "Unable to
//   claim interface.").
'use strict';

// The bytes of what a driver hands a transfer: an ArrayBuffer or a view of one.
function bytesOf(data) {
    return new Uint8Array(data.buffer || data, data.byteOffset || 0, data.byteLength);
}

function endpoint(endpointNumber, direction, type, packetSize) {
    return {endpointNumber, direction, type, packetSize};
}

function usbInterface(interfaceNumber, interfaceClass, interfaceSubclass, endpoints) {
    const alternate =
        {alternateSetting: 0, interfaceClass, interfaceSubclass, interfaceProtocol: 0, endpoints};
    return {interfaceNumber, alternate, alternates: [alternate], claimed: false};
}

// One vendor-class interface with a bulk pair, as the USB-serial chips have.
function vendorSerialInterfaces(packetSize = 64) {
    return [usbInterface(
        0, 0xff, 0,
        [endpoint(1, 'in', 'bulk', packetSize), endpoint(2, 'out', 'bulk', packetSize)])];
}

// A communications interface (with its notification endpoint) and a data interface.
function cdcAcmInterfaces() {
    return [
        usbInterface(0, 0x02, 0x02, [endpoint(3, 'in', 'interrupt', 8)]),
        usbInterface(
            1, 0x0a, 0x00, [endpoint(1, 'out', 'bulk', 64), endpoint(2, 'in', 'bulk', 64)]),
    ];
}

class FakeUsbDevice {
    // answers(setup, length): the bytes of a control read, or undefined for zeros.
    constructor({
        vendorId,
        productId,
        bcdDevice = 0x0100,
        deviceClass = 0,
        serialNumber = 'S1',
        interfaces = vendorSerialInterfaces(),
        answers = () => undefined
    }) {
        this.vendorId = vendorId;
        this.productId = productId;
        this.deviceVersionMajor = bcdDevice >> 8;
        this.deviceVersionMinor = (bcdDevice >> 4) & 0xf;
        this.deviceVersionSubminor = bcdDevice & 0xf;
        this.deviceClass = deviceClass;
        this.serialNumber = serialNumber;
        this.configurations = [{configurationValue: 1, interfaces}];
        this.configuration = null;
        this.opened = false;
        this.answers = answers;
        this.requests =
            [];  // every control transfer: [in|out, type, recipient, request, value, index, data]
        this.written = [];         // the bytes of every bulk OUT transfer
        this.pendingIn = [];       // bulk IN transfers waiting: {resolve, reject}
        this.incoming = [];        // packets handed over before a transfer asked
        this.refusals = {};        // call -> [DOMException name, message] it rejects with
        this.stallRequest = null;  // request number the device stalls
        this.failOut = false;
        this.gone = false;
        this.closes = 0;
    }

    async open() {
        this.check();
        this.refuseIfTold('open');
        this.opened = true;
    }

    async close() {
        this.check();
        this.opened = false;
        this.closes += 1;
        for (const interfaceOf of this.configurations[0].interfaces) {
            interfaceOf.claimed = false;
        }
        this.endTransfers(new DOMException('The transfer was cancelled.', 'AbortError'));
    }

    async selectConfiguration(value) {
        this.checkOpen();
        this.configuration = this.configurations.find((c) => c.configurationValue === value);
    }

    async claimInterface(number) {
        this.checkOpen();
        this.refuseIfTold('claimInterface');
        this.interfaceNumbered(number).claimed = true;
    }

    async controlTransferOut(setup, data) {
        this.checkOpen();
        const bytes = data ? Array.from(bytesOf(data)) : [];
        this.requests.push([
            'out', setup.requestType, setup.recipient, setup.request, setup.value, setup.index,
            bytes
        ]);
        return {
            status: setup.request === this.stallRequest ? 'stall' : 'ok',
            bytesWritten: bytes.length
        };
    }

    async controlTransferIn(setup, length) {
        this.checkOpen();
        this.requests.push([
            'in', setup.requestType, setup.recipient, setup.request, setup.value, setup.index,
            length
        ]);
        const answer = this.answers(setup, length) || new Array(length).fill(0);
        return {status: 'ok', data: new DataView(new Uint8Array(answer).buffer)};
    }

    transferIn(endpointNumber, length) {
        this.checkBulk(endpointNumber, 'in');
        this.lastInLength = length;
        if (this.incoming.length > 0) {
            return Promise.resolve(this.incoming.shift());
        }
        return new Promise((resolve, reject) => this.pendingIn.push({resolve, reject}));
    }

    async transferOut(endpointNumber, data) {
        this.checkBulk(endpointNumber, 'out');
        if (this.failOut) {
            throw new DOMException('A transfer error has occurred.', 'NetworkError');
        }
        const bytes = bytesOf(data);
        this.written.push(...bytes);
        return {status: 'ok', bytesWritten: bytes.length};
    }

    // The test's side.

    // One bulk IN transfer's bytes, as the chip sends them.
    deliver(bytes) {
        const result = {status: 'ok', data: new DataView(new Uint8Array(bytes).buffer)};
        const waiting = this.pendingIn.shift();
        if (waiting) {
            waiting.resolve(result);
        } else {
            this.incoming.push(result);
        }
    }

    stallIn() {
        const waiting = this.pendingIn.shift();
        waiting.resolve({status: 'stall'});
    }

    failIn() {
        this.endTransfers(new DOMException('A transfer error has occurred.', 'NetworkError'));
    }

    unplug() {
        this.gone = true;
        this.opened = false;
        this.endTransfers(new DOMException('The device was disconnected.', 'NotFoundError'));
    }

    // The control transfers since the last call.
    takeRequests() {
        const taken = this.requests;
        this.requests = [];
        return taken;
    }

    // open() or claimInterface() rejects from now on, as the browser says it.
    refuse(call, name, message) { this.refusals[call] = [name, message]; }

    // Inside.

    refuseIfTold(call) {
        const refusal = this.refusals[call];
        if (refusal) {
            throw new DOMException(refusal[1], refusal[0]);
        }
    }

    endTransfers(error) {
        const waiting = this.pendingIn;
        this.pendingIn = [];
        for (const transfer of waiting) {
            transfer.reject(error);
        }
    }

    check() {
        if (this.gone) {
            throw new DOMException('The device was disconnected.', 'NotFoundError');
        }
    }

    checkOpen() {
        this.check();
        if (!this.opened) {
            throw new DOMException('The device must be opened first.', 'InvalidStateError');
        }
    }

    checkBulk(endpointNumber, direction) {
        this.checkOpen();
        const owner = this.configuration.interfaces.find(
            (i) => i.alternate.endpoints.some(
                (e) => e.endpointNumber === endpointNumber && e.direction === direction &&
                    e.type === 'bulk'));
        if (!owner || !owner.claimed) {
            throw new DOMException(
                'The specified endpoint is not part of a claimed interface.', 'NotFoundError');
        }
    }

    interfaceNumbered(number) {
        const found = this.configuration.interfaces.find((i) => i.interfaceNumber === number);
        if (!found) {
            throw new DOMException(
                'The interface number provided is not supported.', 'NotFoundError');
        }
        return found;
    }
}

class FakeUsb extends EventTarget {
    constructor() {
        super();
        this.granted = [];
        this.next = null;  // what the chooser gives; null: the user dismissed it
        this.filters = null;
    }

    async requestDevice(options) {
        this.filters = options.filters;
        if (this.next === null) {
            throw new DOMException('No device selected.', 'NotFoundError');
        }
        if (!this.granted.includes(this.next)) {
            this.granted.push(this.next);
        }
        return this.next;
    }

    async getDevices() { return this.granted.slice(); }

    plug(device) {
        this.granted.push(device);
        this.fire('connect', device);
    }

    unplug(device) {
        device.unplug();
        this.granted = this.granted.filter((d) => d !== device);
        this.fire('disconnect', device);
    }

    fire(type, device) {
        const event = new Event(type);
        event.device = device;
        this.dispatchEvent(event);
    }
}

module.exports = {
    endpoint,
    usbInterface,
    FakeUsbDevice,
    FakeUsb,
    vendorSerialInterfaces,
    cdcAcmInterfaces
};
