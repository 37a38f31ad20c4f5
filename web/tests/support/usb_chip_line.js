// The chips' side of the line speed: what rate a chip runs at after the control
// requests it was sent, worked out from its documents (the clock and divisor), not
// from the page's drivers. A fake adapter can set this rate on the simulated
// device's line, so that a wrong divisor goes unheard as on a real line.
'use strict';

// FTDI: bits 0-13 the divisor's whole part, bits 14-16 its fraction in eighths by
// code, bit 17 the H series' 12 MHz clock; divisors 0 and 1 are the clock and two
// thirds of it. Chips that take the port in the index's low byte take bits 16 and
// up in its high byte.
const kFtdiEighthsOfCode = [0, 4, 2, 1, 3, 5, 6, 7];

function ftdiRate(value, index, portInIndex) {
    const code = value | ((portInIndex ? index >> 8 : index) << 16);
    const clock = code & 0x20000 ? 12000000 : 3000000;
    const whole = code & 0x3fff;
    const eighths = kFtdiEighthsOfCode[(code >> 14) & 7];
    if (eighths === 0 && whole < 2) {
        return whole === 0 ? clock : (clock * 2) / 3;
    }
    return clock / (whole + eighths / 8);
}

// CH34x: register 0x12 (the index's low byte) holds the prescaler in bits 0-1 and
// the 12 MHz clock in bit 2; register 0x13 (high byte) holds 256 minus the divisor.
function ch34xRate(index) {
    const prescaler = index & 0x03;
    const fast = (index & 0x04) !== 0;
    const clock = prescaler === 3 && fast ? 12000000 : 6000000 / Math.pow(8, 3 - prescaler);
    return clock / (256 - (index >> 8));
}

function littleEndian32Of(bytes) {
    return (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24)) >>> 0;
}

// The rate the last speed request among `requests` (as FakeUsbDevice records them:
// [direction, type, recipient, request, value, index, data]) sets, or null.
function chipLineRate(family, requests, {portInIndex = false} = {}) {
    const speedRequests = {
        'ftdi': (r) => r[1] === 'vendor' && r[3] === 0x03,
        'ch34x': (r) => r[1] === 'vendor' && r[3] === 0x9a && r[4] === 0x1312,
        'cp210x': (r) => r[1] === 'vendor' && r[3] === 0x1e,
        'pl2303': (r) => r[1] === 'class' && r[3] === 0x20,
        'cdc-acm': (r) => r[1] === 'class' && r[3] === 0x20,
    };
    const last = requests.filter(speedRequests[family]).at(-1);
    if (last === undefined) {
        return null;
    }
    const [, , , , value, index, data] = last;
    switch (family) {
        case 'ftdi':
            return ftdiRate(value, index, portInIndex);
        case 'ch34x':
            return ch34xRate(index);
        default:
            return littleEndian32Of(data);
    }
}

module.exports = {chipLineRate};
