// The test process's side of the test-only USB adapter (fake_usb_page.js): the chip's
// control requests read back into the rate its line runs at (usb_chip_line.js), that
// rate set on the simulated device's pseudo-terminal, and the bulk bytes relayed. A
// rate off by more than a UART tolerates puts the line at a speed nobody listens
// at, so that a wrong divisor goes unheard as on a real line.
'use strict';

const {execFileSync} = require('child_process');
const {PtyLine} = require('./device');
const {chipLineRate} = require('./usb_chip_line');

const kLineRates = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400];
const kUnheardRate = 50;
const kTolerance = 0.03;

// The terminal speed a chip running at `rate` is heard at.
function lineSpeedOf(rate) {
    const nearest = kLineRates.reduce(
        (best, r) => (Math.abs(r - rate) < Math.abs(best - rate) ? r : best), kLineRates[0]);
    return Math.abs(nearest - rate) / nearest <= kTolerance ? nearest : kUnheardRate;
}

// log: {rates: [chip rates as set], speeds: [terminal speeds]}.
async function relayUsb(context, getDevicePath, chip, log) {
    let page = null;
    let line = null;
    let speed = null;
    let requests = [];
    const toPage = (fn, ...args) => {
        if (page) {
            page.evaluate(fn, args).catch(() => {});
        }
    };
    const closeLine = () => {
        if (line) {
            line.close();
        }
        line = null;
        speed = null;
    };
    await context.exposeBinding('__usbBridgeControl', (source, request) => {
        page = source.page;
        requests.push(request);
        const rate = chipLineRate(chip.family, requests, {portInIndex: chip.portInIndex});
        if (rate === null) {
            return true;
        }
        const wanted = lineSpeedOf(rate);
        if (line === null) {
            line = new PtyLine(getDevicePath(), wanted, {
                data: (bytes) => toPage(([text]) => window.__usbBridgeFeed(text),
                                        bytes.toString('base64')),
                gone: () => toPage(() => window.__usbBridgeUnplug()),
            });
            log.rates.push(rate);
            log.speeds.push(wanted);
        } else if (wanted !== speed) {
            execFileSync('stty', ['-F', getDevicePath(), String(wanted)]);
            log.rates.push(rate);
            log.speeds.push(wanted);
        }
        speed = wanted;
        return true;
    });
    await context.exposeBinding('__usbBridgeWrite', async (source, text) => {
        // Before its line speed is set, the chip sends nothing that is heard.
        return line ? line.write(Buffer.from(text, 'base64')) : true;
    });
    await context.exposeBinding('__usbBridgeClose', () => {
        // Each open of the device sets the chip up again, speed and all.
        requests = [];
        closeLine();
    });
    return {
        unplug: () => toPage(() => window.__usbBridgeUnplug()),
        stop: closeLine,
    };
}

module.exports = {relayUsb};
