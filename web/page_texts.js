// The words only the web page has: the browser's own port chooser, what the
// browser tells about the chosen port, and the page for browsers without serial
// ports. The window's own texts (caption, headings, buttons, status lines, About)
// come from the engine module, the one copy every front end shows. N_ marks each
// text for the message template; the page translates it when it shows it.
'use strict';

const N_ = (text) => text;

var SolvanePageTexts = {
    chooserNote: N_(
        "Connect opens the browser's own list of serial ports: choose the device's port there."),
    // USB ids as the browser reports them; other ports (Bluetooth, built-in) have none.
    portInfo(info) {
        const hex = (n) => '0x' + n.toString(16).toUpperCase().padStart(4, '0');
        if (info && info.usbVendorId !== undefined) {
            if (info.usbProductId !== undefined) {
                return N_('USB vendor {1}, product {2}')
                    .replace('{1}', hex(info.usbVendorId))
                    .replace('{2}', hex(info.usbProductId));
            }
            return N_('USB vendor {1}').replace('{1}', hex(info.usbVendorId));
        }
        return N_('A serial port without USB ids');
    },
    noSerialText: N_(
        'This browser reaches neither serial ports nor USB devices, so it cannot upload to a ' +
            'Solvane device. These browsers can:'),
    noSerialBrowsers: [
        N_('Google Chrome, Microsoft Edge, Opera or Chromium, version 89 or later, under ' +
            'Windows, macOS, ChromeOS and Linux'),
        N_('Chrome for Android on a phone or tablet, with a USB OTG cable: Connect over USB'),
        N_('Firefox, version 151 or later, under Windows, macOS and Linux (it asks to add a ' +
            'site permission for serial devices first)'),
    ],
    noSerialElse: N_(
        'Safari does not offer serial ports or USB devices to web pages. Open this page in ' +
            'one of the browsers above, or use the Solvane Uploader program for Windows or Linux.'),
    aboutClose: N_('OK'),
    loadFailure: N_('The uploader could not start in this browser: '),
};
