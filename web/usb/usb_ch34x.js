// WCH CH340 and CH341 in UART mode: vendor requests to the device. The line speed
// is a prescaler (register 0x12) and a divisor (register 0x13, written as 256 minus
// the divisor); the line control register (0x18) holds 8N1 and the enables.
'use strict';

const kCh34xRequest = {
    readVersion: 0x5f,
    writeRegisters: 0x9a,
    serialInit: 0xa1,
    modemControl: 0xa4,
};
const kCh34xSpeedRegisters = 0x1312;  // two registers in one request: 0x12 (index low), 0x13
const kCh34xLineRegisters = 0x2518;   // 0x18 (index low), 0x25
// Line control: receive on, send on, 8 data bits; no parity, one stop bit.
const kCh34xLine8N1 = 0x80 | 0x40 | 0x03;
// Prescaler bit 7: hand received bytes over at once instead of holding them until
// a full packet (32 bytes) has come.
const kCh34xNoHolding = 0x80;
// Modem control takes the lines inverted: bit 5 DTR, bit 6 RTS, 0 = on.
const kCh34xDtrRtsOn = ~(0x20 | 0x40) & 0xffff;
// Chips before version 0x30 have a fixed 8N1 line and no line control register.
const kCh34xFirstLineControlVersion = 0x30;

// The clock of prescaler p (0-3) is 6 MHz / 8^(3 - p); prescaler 3 with bit 2 set
// (the "fact" bit) runs at 12 MHz. The first of these, in this order, with the
// smallest error is taken.
const kCh34xClocks = [
    {prescaler: 3, clock: 6000000},
    {prescaler: 3 | 0x04, clock: 12000000},
    {prescaler: 2, clock: 750000},
    {prescaler: 1, clock: 93750},
    {prescaler: 0, clock: 11718.75},
];

// {prescaler, divisor}: the values of registers 0x12 (without bit 7) and 0x13.
function ch34xSpeedRegisters(baud) {
    let best = null;
    for (const {prescaler, clock} of kCh34xClocks) {
        const divisor = Math.round(clock / baud);
        if (divisor < 2 || divisor > 256) {
            continue;
        }
        const error = Math.abs(clock / divisor - baud);
        if (best === null || error < best.error) {
            best = {prescaler, divisor: 256 - divisor, error};
        }
    }
    return best === null ? null : {prescaler: best.prescaler, divisor: best.divisor};
}

class Ch34xDriver {
    constructor(device) {
        this.device = device;
        this.interfaces = [0];
        this.endpoints = bulkEndpoints(usbInterfaceNumbered(device, 0));
        this.version = 0;
    }

    async setUp() {
        const version = await usbVendorIn(this.device, kCh34xRequest.readVersion, 0, 0, 2);
        this.version = version[0];
        await usbVendorOut(this.device, kCh34xRequest.serialInit, 0, 0);
        await usbVendorOut(this.device, kCh34xRequest.modemControl, kCh34xDtrRtsOn, 0);
    }

    async setSpeed(baud) {
        const registers = ch34xSpeedRegisters(baud);
        if (registers === null) {
            throw new Error('CH34x cannot run at ' + baud + ' baud');
        }
        const index = (registers.divisor << 8) | kCh34xNoHolding | registers.prescaler;
        await usbVendorOut(this.device, kCh34xRequest.writeRegisters, kCh34xSpeedRegisters, index);
        if (this.version >= kCh34xFirstLineControlVersion) {
            await usbVendorOut(
                this.device, kCh34xRequest.writeRegisters, kCh34xLineRegisters, kCh34xLine8N1);
        }
    }

    async shutDown() {}

    received(bytes) { return bytes; }
}
