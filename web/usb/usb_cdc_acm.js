// USB CDC-ACM (the communications class's abstract control model): the line
// coding and the control lines go to the communications interface, the data to the
// bulk endpoints of the data interface.
'use strict';

const kCdcClass = {
    communications: 0x02,
    abstractControlModel: 0x02,
    data: 0x0a
};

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

    setUp() { return cdcSetDtrRtsOn(this.device, this.control); }

    setSpeed(baud) { return cdcSetLineCoding8N1(this.device, this.control, baud); }

    async shutDown() {}

    received(bytes) { return bytes; }
}
