// The page's figures from the click to the show's first frame, printed for
// ./build.sh bench: at render scale 1 and 2 from a server that does not compress,
// and over a fast 4G line where the click comes while the data downloads. Nothing
// here passes or fails on a figure.
//
// node startup_figures.mjs SITE_DIR
import {clickToFirstFrame, fast4g, launch, serve} from './web_test_kit.mjs';

const [siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node startup_figures.mjs SITE_DIR');
  process.exit(2);
}

const server = await serve(siteDir);
const {browser, close} = await launch();
try {
  for (const [url, line] of [[server.url, null], [server.url + '?scale=2', null], [server.url, fast4g]]) {
    const opened = await clickToFirstFrame(browser, url, line);
    await opened.page.close();
  }
} finally {
  await close();
  await server.close();
}
