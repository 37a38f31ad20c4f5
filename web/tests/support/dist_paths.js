// Where the web uploader's deliveries are in dist/ (made by scripts/package-web.sh).
'use strict';

const path = require('path');

const root = path.resolve(__dirname, '../../..');
const dist = process.env.SOLVANE_DIST || path.join(root, 'dist');

module.exports = {
    root,
    dist,
    hostedFolder : path.join(dist, 'web'),
    singleFile : path.join(dist, 'solvane-uploader.html'),
};
