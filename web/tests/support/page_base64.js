// Bytes as base64 text in the page, for the test-only ports' bindings (a binding
// carries text, not bytes). Added before the ports' own scripts.
'use strict';

function installFakeBase64() {
    window.__fakeBase64 = {
        toBase64(bytes) {
            let text = '';
            for (let i = 0; i < bytes.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }
            return btoa(text);
        },
        fromBase64(text) {
            const raw = atob(text);
            const bytes = new Uint8Array(raw.length);
            for (let i = 0; i < raw.length; ++i) {
                bytes[i] = raw.charCodeAt(i);
            }
            return bytes;
        },
    };
}

module.exports = {installFakeBase64};
