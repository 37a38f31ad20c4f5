// FTDI's USB UARTs (FT8U232AM, FT232BM, FT2232C/D, FT232R, FT2232H, FT4232H,
// FT232H, the FT-X series), from FTDI's published protocol: vendor requests to
// the device, the baud rate as a divisor of the chip's base clock with a fraction
// in eighths (application notes AN232B-05 and AN_120), and two status bytes at the
// start of every packet the chip sends.
'use strict';

const kFtdiRequest = {
    reset: 0x00,
    modemControl: 0x01,
    flowControl: 0x02,
    baudRate: 0x03,
    dataCharacteristics: 0x04,
    latencyTimer: 0x09,
};
// Data characteristics: bits 0-7 data bits, 8-10 parity (0 none), 11-13 stop bits (0 one).
const kFtdi8N1 = 0x0008;
// Modem control: the high byte says which lines to set, the low byte their states
// (bit 0 DTR, bit 1 RTS).
const kFtdiDtrRtsOn = 0x0303;
const kFtdiLatencyMs = 1;
const kFtdiStatusBytes = 2;

// The chip type is told by bcdDevice. Chips that carry more than one UART take the
// port (interface number + 1) in the low byte of every request's index; those, and
// the later single-port chips, take the divisor's bits above 16 in the index's high
// byte. The H series may run the divisor from 12 MHz (120 MHz / 10) instead of 3 MHz
// (48 MHz / 16). The FT8U232AM has only four fractions and no latency timer.
const kFtdiChips = {
    0x0200: {name: 'FT8U232AM', fractions: 'am', multiPort: false, portInIndex: false},
    0x0400: {name: 'FT232BM', fractions: 'eighths', multiPort: false, portInIndex: false},
    0x0500: {name: 'FT2232C', fractions: 'eighths', multiPort: true, portInIndex: true},
    0x0600: {name: 'FT232R', fractions: 'eighths', multiPort: false, portInIndex: false},
    0x0700:
        {name: 'FT2232H', fractions: 'eighths', multiPort: true, portInIndex: true, hClock: true},
    0x0800:
        {name: 'FT4232H', fractions: 'eighths', multiPort: true, portInIndex: true, hClock: true},
    0x0900:
        {name: 'FT232H', fractions: 'eighths', multiPort: false, portInIndex: true, hClock: true},
    0x1000: {name: 'FT-X', fractions: 'eighths', multiPort: false, portInIndex: true},
};

function ftdiChipOf(device) {
    const bcd = usbDeviceBcd(device);
    const chip = kFtdiChips[bcd];
    if (chip === undefined) {
        return kFtdiChips[0x0600];  // a later chip: the FT232R's requests are the common ones
    }
    // An FT232BM without a serial number reports the FT8U232AM's bcdDevice.
    if (bcd === 0x0200 && !device.serialNumber) {
        return kFtdiChips[0x0400];
    }
    return chip;
}

// The code of a fraction of eighths (bits 14-16 of the divisor): 0, 1/8, ..., 7/8.
const kFtdiFractionCode = [0, 3, 2, 4, 1, 5, 6, 7];
// The FT8U232AM knows 0, 1/8, 1/4 and 1/2 only.
const kFtdiAmEighths = [0, 1, 2, 4, 8];
const kFtdiMaxDivisor = 0x3fff;
// Bit 17: the H series' 12 MHz clock.
const kFtdiHClockBit = 0x20000;

// The 17 or 18-bit divisor code for a baud rate; null when the chip cannot reach it.
function ftdiDivisorCode(chip, baud) {
    if (chip.hClock) {
        const fast = ftdiDivisorAt(12000000, 'eighths', baud);
        if (fast !== null) {
            return fast | kFtdiHClockBit;
        }
    }
    return ftdiDivisorAt(3000000, chip.fractions, baud);
}

function ftdiDivisorAt(clock, fractions, baud) {
    let eighths = Math.round((clock * 8) / baud);
    // Divisors 0 and 1 are the clock itself and two thirds of it; below 2 there is
    // no fraction.
    if (eighths < 10) {
        return 0;
    }
    if (eighths < 14) {
        return 1;
    }
    eighths = Math.max(eighths, 16);
    if (fractions === 'am') {
        const whole = eighths & ~7;
        const allowed = kFtdiAmEighths.map((e) => whole + e);
        eighths = allowed.reduce(
            (best, e) => (Math.abs(e - eighths) < Math.abs(best - eighths) ? e : best));
    }
    const integer = eighths >> 3;
    if (integer > kFtdiMaxDivisor) {
        return null;
    }
    return integer | (kFtdiFractionCode[eighths & 7] << 14);
}

class FtdiDriver {
    constructor(device) {
        this.device = device;
        this.chip = ftdiChipOf(device);
        const serialInterface = device.configuration.interfaces[0];
        this.interfaceNumber = serialInterface.interfaceNumber;
        this.interfaces = [this.interfaceNumber];
        this.endpoints = bulkEndpoints(serialInterface);
        this.port = this.chip.multiPort ? this.interfaceNumber + 1 : 0;
    }

    async setUp() {
        await this.send(kFtdiRequest.reset, 0, this.port);
        await this.send(kFtdiRequest.dataCharacteristics, kFtdi8N1, this.port);
        await this.send(kFtdiRequest.flowControl, 0, this.port);  // high byte of index 0: none
        await this.send(kFtdiRequest.modemControl, kFtdiDtrRtsOn, this.port);
        if (this.chip.fractions !== 'am') {
            // The chip holds a short answer back until this timer runs out (16 ms
            // by default); every exchange waits for one answer.
            await this.send(kFtdiRequest.latencyTimer, kFtdiLatencyMs, this.port);
        }
    }

    async setSpeed(baud) {
        const code = ftdiDivisorCode(this.chip, baud);
        if (code === null) {
            throw new Error(this.chip.name + ' cannot run at ' + baud + ' baud');
        }
        const high = code >>> 16;
        const index = this.chip.portInIndex ? (high << 8) | this.port : high;
        await this.send(kFtdiRequest.baudRate, code & 0xffff, index);
    }

    async shutDown() {}

    received(bytes) { return ftdiPayload(bytes, this.endpoints.inPacketSize); }

    send(request, value, index) { return usbVendorOut(this.device, request, value, index); }
}

// The data of a bulk IN transfer: every packet (packetSize bytes, the last one may
// be shorter) opens with the modem and line status, which are not data. The data
// is moved together inside the transfer's own buffer.
function ftdiPayload(bytes, packetSize) {
    let length = 0;
    for (let start = 0; start < bytes.length; start += packetSize) {
        const from = start + kFtdiStatusBytes;
        const end = Math.min(start + packetSize, bytes.length);
        if (from < end) {
            bytes.copyWithin(length, from, end);
            length += end - from;
        }
    }
    return bytes.subarray(0, length);
}
