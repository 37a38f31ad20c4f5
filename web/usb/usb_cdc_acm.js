// USB CDC-ACM (the communications class's abstract control model): the line
// coding and the control lines go to the communications interface, the data to the
// bulk endpoints of the data interface.
'use strict';

const kCdcClass = {
    communications: 0x02,
    abstractControlModel: 0x02,
    data: 0x0a
};
const kCdcRequest = {
    setLineCoding: 0x20,
    setControlLineState: 0x22
};
const kCdcDtrRtsOn = 0x0003;

// {control, data}: the interface numbers of the first ACM function, or null.
function cdcAcmInterfaces(configuration) {
    if (!configuration) {
        return null;
    }
    const interfaces = configuration.interfaces;
    const control = interfaces.find(
        (i) => i.alternate.interfaceClass === kCdcClass.communications &&
            i.alternate.interfaceSubclass === kCdcClass.abstractControlModel);
    if (!control) {
        return null;
    }
    // The data interface follows the control interface; any other one will do.
    const data = interfaces.find(
                     (i) => i.alternate.interfaceClass === kCdcClass.data &&
                         i.interfaceNumber === control.interfaceNumber + 1) ||
        interfaces.find((i) => i.alternate.interfaceClass === kCdcClass.data);
    return data ? {control: control.interfaceNumber, data: data.interfaceNumber} : null;
}

class CdcAcmDriver {
    constructor(device) {
        this.device = device;
        const numbers = cdcAcmInterfaces(device.configuration);
        if (numbers === null) {
            throw new Error('the device has no CDC-ACM interfaces');
        }
        this.control = numbers.control;
        this.interfaces = [numbers.control, numbers.data];
        this.endpoints = bulkEndpoints(usbInterfaceNumbered(device, numbers.data));
    }

    setUp() {
        return usbRequestOut(
            this.device, this.setup(kCdcRequest.setControlLineState, kCdcDtrRtsOn));
    }

    setSpeed(baud) {
        return usbRequestOut(
            this.device, this.setup(kCdcRequest.setLineCoding, 0), lineCoding8N1(baud));
    }

    async shutDown() {}

    received(bytes) { return bytes; }

    setup(request, value) {
        return {requestType: 'class', recipient: 'interface', request, value, index: this.control};
    }
}
