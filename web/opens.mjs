// Opens the page again and again in one browser, as the tests do, and
// counts how often the browser stopped answering while it opened it (each
// time, `openPage` starts it again). With the settings of the page's tests:
//
//   TRELLIM_ENGINE=firefox TRELLIM_PAGE=build/web/trellim.html \
//   TRELLIM_NATIVE=build/web/native/trellim TRELLIM_OUT=build/web \
//   TRELLIM_EXAMPLES=examples OPENS=300 node web/opens.mjs
//
// With HEADED=1 the browser opens real windows, on the display that
// DISPLAY names (for instance under xvfb-run).
import { engine, launch, openPage } from './tests/browser.mjs';

const opens = Number(process.env.OPENS ?? 300);
const headed = process.env.HEADED === '1';
const session = await launch({ headed });
let stuck = 0;
const start = performance.now();
for (let i = 0; i < opens; ++i) {
  const before = session.restarts;
  const { context } = await openPage(session);
  stuck += session.restarts - before;
  session.restarts = 0;  // counted here; openPage gives up after two in a session
  await context.close();
}
console.log(`${engine}${headed ? ', headed' : ''}: ${opens} opens, ${stuck} stuck, ` +
            `${((performance.now() - start) / 1000).toFixed(0)} s`);
await session.close();
