// Runs a suite once for each delivery of the page (the hosted folder, and the
// single file from file://), with one browser for the suite. The suite gets the
// source's name and open(options), which opens the page from that source. The two
// deliveries run at once, each in its own browser: their cases mostly wait on the
// simulated line's time.
'use strict';

const {after, before, describe} = require('node:test');
const {launchBrowser} = require('./browser');
const {openPage} = require('./page_run');

const kSources = ['hosted', 'file'];

function eachSource(suite) {
    describe('each delivery of the page', {concurrency: kSources.length}, () => {
        for (const source of kSources) {
            const name = 'the page from ' + (source === 'hosted' ? 'its hosted folder' : 'file://');
            describe(name, () => {
                let browser;
                before(async () => {
                    browser = await launchBrowser();
                });
                after(async () => {
                    await browser.close();
                });
                suite(source, (options) => openPage(browser, {...options, source}));
            });
        }
    });
}

module.exports = {eachSource};
