// Prolific PL2303 (the H/HX/TA/TB/HXD chips and the older ones, and the G series,
// called HXN, whose vendor requests differ): a vendor set-up, then CDC's control
// line and line requests (SET_CONTROL_REQUEST and SET_LINE_REQUEST, the same as
// SET_CONTROL_LINE_STATE and SET_LINE_CODING) to interface 0.
'use strict';

const kPl2303 = {
    vendorWrite: 0x01,
    vendorRead: 0x01,
    hxnVendorWrite: 0x80,
    hxnVendorRead: 0x81,
};
// The HXN's registers: pipe reset (bits 0 and 1: both directions) and flow control
// (bits 2-4; all set: none).
const kPl2303HxnResetRegister = 0x07;
const kPl2303HxnResetBothPipes = 0x03;
const kPl2303HxnFlowRegister = 0x0a;
const kPl2303HxnFlowMask = 0x1c;
const kPl2303HxnFlowNone = 0x1c;
// The HX chips report bcdDevice 0x0300 and later; the first ones, before it.
const kPl2303FirstHxBcd = 0x0300;
// The G series (PL2303GC, GB, GT, GL, GE, GS).
const kPl2303HxnProducts = [0x23a3, 0x23b3, 0x23c3, 0x23d3, 0x23e3, 0x23f3];

// The set-up the earlier chips take: the reads and writes of registers 0x8484,
// 0x0404 and 0x8383 in this order, then registers 0 to 2 (register 2 is 0x44 on HX
// chips and 0x24 on the first ones).
function pl2303Opening(legacy) {
    return [
        ['read', 0x8484],
        ['write', 0x0404, 0],
        ['read', 0x8484],
        ['read', 0x8383],
        ['read', 0x8484],
        ['write', 0x0404, 1],
        ['read', 0x8484],
        ['read', 0x8383],
        ['write', 0x0000, 1],
        ['write', 0x0001, 0],
        ['write', 0x0002, legacy ? 0x24 : 0x44],
        // Reset both data pipes.
        ['write', 0x0008, 0],
        ['write', 0x0009, 0],
    ];
}

class Pl2303Driver {
    constructor(device) {
        this.device = device;
        this.hxn = kPl2303HxnProducts.includes(device.productId);
        this.legacy =
            !this.hxn && (device.deviceClass === 0x02 || usbDeviceBcd(device) < kPl2303FirstHxBcd);
        this.interfaces = [0];
        this.endpoints = bulkEndpoints(usbInterfaceNumbered(device, 0));
    }

    async setUp() {
        if (this.hxn) {
            await this.vendorWrite(kPl2303HxnResetRegister, kPl2303HxnResetBothPipes);
            const flow = await this.vendorRead(kPl2303HxnFlowRegister);
            await this.vendorWrite(
                kPl2303HxnFlowRegister, (flow & ~kPl2303HxnFlowMask) | kPl2303HxnFlowNone);
        } else {
            for (const [what, register, value] of pl2303Opening(this.legacy)) {
                if (what === 'read') {
                    await this.vendorRead(register);
                } else {
                    await this.vendorWrite(register, value);
                }
            }
            await this.vendorWrite(0x0000, 0);  // flow control off
        }
        await cdcSetDtrRtsOn(this.device, 0);
    }

    setSpeed(baud) { return cdcSetLineCoding8N1(this.device, 0, baud); }

    async shutDown() {}

    received(bytes) { return bytes; }

    // The register in the request's value, the byte written in its index.
    vendorWrite(register, value) {
        const request = this.hxn ? kPl2303.hxnVendorWrite : kPl2303.vendorWrite;
        return usbVendorOut(this.device, request, register, value);
    }

    async vendorRead(register) {
        const request = this.hxn ? kPl2303.hxnVendorRead : kPl2303.vendorRead;
        const data = await usbVendorIn(this.device, request, register, 0, 1);
        return data[0];
    }
}
