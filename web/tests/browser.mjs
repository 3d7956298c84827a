// Drives the browser build (build/web) in Debian's chromium, headless, as a phone:
//
//   node browser.mjs test  --page DIR --out DIR
//       the main menu, turned landscape and back; main menu (its first tap asks for full screen)
//       -> setup -> start by touch, taps a worker (its task buttons are 9 mm at the phone's
//       density, and the HUD moves clear of a safe-area inset given to the page) and the ground, checks
//       through the page that the worker walked; hides the page (the match pauses and is saved), reloads it
//       and continues the saved match from the menu. Screenshots of each step and the page's
//       console in --out. Exit 0 when it passed.
//   node browser.mjs bench --page DIR --frames N --out FILE
//       the page's timing of N match frames (web/frame_bench.h), written to FILE as JSON.
//
// The page is served from a server of its own on 127.0.0.1 (a free port), so nothing else on
// the machine is in the way.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const PHONE = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
const CHROMIUM = process.env.RTS_CHROMIUM || '/usr/bin/chromium';

function parseArgs(argv) {
  const out = { mode: argv[0] };
  for (let i = 1; i < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  return out;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

function serve(root) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
    const target = url.pathname === '/' ? path.join(root, 'index.html') : file;
    if (!target.startsWith(root) || !fs.existsSync(target) || !fs.statSync(target).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(target)] || 'application/octet-stream' });
    fs.createReadStream(target).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function launch() {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    // WebGL 2 through ANGLE on SwiftShader: there is no GPU here.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--use-angle=swiftshader',
           '--enable-unsafe-swiftshader', '--mute-audio', '--autoplay-policy=no-user-gesture-required'],
    protocolTimeout: 600000,
  });
}

/// Opens the page and waits for the game's first frame; the console is kept in `log`.
async function open(browser, url, log) {
  const page = await browser.newPage();
  page.on('console', (m) => log.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => log.push(`pageerror: ${e.message}`));
  await page.setViewport(PHONE);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function waitFor(page, what, fn, arg, seconds) {
  try {
    return await page.waitForFunction(fn, { timeout: seconds * 1000, polling: 100 }, arg);
  } catch (e) {
    throw new Error(`${what}: not within ${seconds} s`);
  }
}

/// The screen point (CSS pixels) of a script point, as the game sees it now.
const locate = (page, point) => page.evaluate((p) => window.rtsLocate(p), point);

/// Taps a script point with a real touch through Chromium's input pipeline. The press and the
/// lift are sent together: on a software-rendered page a frame can take a second, and a lift
/// sent after the press had been handled would often wait for the next frame, turning the tap
/// into a long press.
async function tap(page, point) {
  const at = await locate(page, point);
  const cdp = await page.createCDPSession();
  await Promise.all([
    cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y, id: 1 }] }),
    cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
  ]);
  await cdp.detach();
  return at;
}

/// Waits for a widget to be on screen (the scene it is in has loaded).
async function waitForWidget(page, text, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    try {
      return await locate(page, { ui: text });
    } catch (e) {
      if (Date.now() > deadline) throw new Error(`the widget "${text}" never showed: ${e.message}`);
      await new Promise((r) => setTimeout(r, 200));
    }
  }
}

const report = (page) => page.evaluate(() => window.rtsReport());

function playerWorker(r) {
  return (r.entities || []).find((e) => e.kind === 'unit' && e.faction === 0 && e.code === 'worker');
}

async function test(args) {
  const out = args.out;
  fs.mkdirSync(out, { recursive: true });
  const server = await serve(path.resolve(args.page));
  const browser = await launch();
  const log = [];
  let step = 'opening the page';
  try {
    const url = `http://127.0.0.1:${server.address().port}/index.html`;
    const page = await open(browser, url, log);
    await waitFor(page, 'the game starting', () => window.rtsReady === true, null, 120);
    step = 'the main menu';
    await waitForWidget(page, 'Single player', 60);
    if ((await report(page)) !== null) throw new Error('a match report in the main menu');
    await page.screenshot({ path: path.join(out, '1_main_menu.png') });

    // Turned on its side, the page follows: the canvas takes the new shape at the same density
    // and the menu lays itself out again.
    step = 'rotating the phone';
    const turned = { ...PHONE, width: PHONE.height, height: PHONE.width };
    const fits = (v) => Module.canvas.width === Math.floor(v.width * v.deviceScaleFactor) &&
                        Module.canvas.height === Math.floor(v.height * v.deviceScaleFactor);
    await page.setViewport(turned);
    await waitFor(page, 'the canvas turning landscape', fits, turned, 30);
    const across = await waitForWidget(page, 'Single player', 30);
    if (!(across.x > PHONE.width / 2 && across.x < turned.width && across.y < turned.height))
      throw new Error(`"Single player" at (${across.x}, ${across.y}) on a ${turned.width} x ${turned.height} page`);
    await page.screenshot({ path: path.join(out, '1_main_menu_landscape.png') });
    await page.setViewport(PHONE);
    await waitFor(page, 'the canvas turning back to portrait', fits, PHONE, 30);

    step = 'main menu -> setup';
    await tap(page, { ui: 'Single player' });
    await waitFor(page, 'full screen after the first tap', () => document.fullscreenElement !== null, null, 20);
    await waitForWidget(page, 'Start', 60);
    await page.screenshot({ path: path.join(out, '2_setup.png') });

    step = 'setup -> match';
    await tap(page, { ui: 'Start' });
    await waitFor(page, 'the match starting', () => window.rtsReport() !== null, null, 120);
    // A few frames in, so that the camera and the HUD are up.
    await waitFor(page, 'the match running', () => window.rtsReport().frames > 15, null, 60);
    const before = await report(page);
    const worker = playerWorker(before);
    if (!worker) throw new Error(`no worker of the player's in the report: ${JSON.stringify(before.entities.slice(0, 3))}`);
    await page.screenshot({ path: path.join(out, '3_match.png') });

    step = 'tapping a worker';
    await tap(page, { world: [worker.position[0], worker.position[2]] });
    await waitFor(page, 'the worker being selected',
      (id) => (window.rtsReport().entities.find((e) => e.name === id) || {}).selected === true, worker.name, 30);
    await page.screenshot({ path: path.join(out, '4_worker_selected.png') });

    // The page hands the game its density: a task button is at least 9 mm on the phone, where a
    // CSS pixel is a dp (1/160 inch). Two neighbours' centres are a button and a gap apart.
    step = 'the task buttons at the phone\'s density';
    const move = await waitForWidget(page, 'Move', 30);
    const collect = await waitForWidget(page, 'Collect', 30);
    const nineMm = 9 / 25.4 * 160;
    if (!(Math.abs(collect.y - move.y) < 1 && collect.x - move.x >= nineMm))
      throw new Error(`"Move" at (${move.x.toFixed(1)}, ${move.y.toFixed(1)}) and "Collect" at ` +
                      `(${collect.x.toFixed(1)}, ${collect.y.toFixed(1)}): buttons under ${nineMm.toFixed(1)} CSS px`);
    // And its safe-area insets: a notch's inset at the top moves the pause button down by as much.
    step = 'a safe-area inset at the top';
    const notch = 40;
    const pause = await waitForWidget(page, 'Pause', 30);
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: notch, topMax: notch } });
    await waitFor(page, 'the pause button moving under the inset',
      ({ y, by }) => { try { return Math.abs(window.rtsLocate({ ui: 'Pause' }).y - (y + by)) < 1; } catch (e) { return false; } },
      { y: pause.y, by: notch }, 30);
    await page.screenshot({ path: path.join(out, '4_worker_selected_inset.png') });
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });
    await cdp.detach();

    step = 'tapping the ground';
    const goal = [worker.position[0] + 10, worker.position[2] + 10];
    await tap(page, { world: goal });
    const walked = await waitFor(page, 'the worker walking towards the tapped ground',
      ({ id, from }) => {
        const w = window.rtsReport().entities.find((e) => e.name === id);
        return w && Math.hypot(w.position[0] - from[0], w.position[2] - from[2]) > 3 ? w.position : false;
      }, { id: worker.name, from: worker.position }, 60);
    const at = await walked.jsonValue();
    await page.screenshot({ path: path.join(out, '5_worker_walked.png') });
    const start = Math.hypot(goal[0] - worker.position[0], goal[1] - worker.position[2]);
    const now = Math.hypot(goal[0] - at[0], goal[1] - at[2]);
    if (!(now < start - 2)) throw new Error(`the worker moved but not towards the tap: ${start.toFixed(1)} m -> ${now.toFixed(1)} m`);
    // Hidden, the page pauses the match and saves it into the browser's storage; the save is
    // there after a reload, on the main menu's Continue.
    step = 'hiding the page';
    const beforeHiding = (await report(page)).frames;
    const other = await browser.newPage();
    await other.bringToFront();
    await waitFor(page, 'the page being hidden', () => document.hidden, null, 30);
    await new Promise((r) => setTimeout(r, 1500));  // the save's write-out follows the hiding
    await page.bringToFront();
    await other.close();
    await waitFor(page, 'the page being shown again', () => !document.hidden, null, 30);
    const paused = await report(page);
    if (paused.game_state !== 'Paused' || paused.hud.menu !== 'pause')
      throw new Error(`the match is "${paused.game_state}" with the menu "${paused.hud.menu}" after the page was hidden, not paused`);
    await page.screenshot({ path: path.join(out, '6_paused.png') });

    step = 'continuing after a reload';
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'the game starting again', () => window.rtsReady === true, null, 120);
    await waitForWidget(page, 'Continue', 60);
    await page.screenshot({ path: path.join(out, '7_menu_continue.png') });
    await tap(page, { ui: 'Continue' });
    await waitFor(page, 'the saved match coming back', () => window.rtsReport() !== null, null, 120);
    const resumed = await report(page);
    const back = resumed.entities.find((e) => e.name === worker.name);
    // Saved as the page was hidden: after the frames before it, and no later than the pause.
    if (!back || resumed.frames < beforeHiding || resumed.frames > paused.frames)
      throw new Error(`the continued match has ${resumed.frames} frames (hidden after ${beforeHiding}, ` +
                      `paused at ${paused.frames}) and ${back ? 'the' : 'no'} worker`);
    await page.screenshot({ path: path.join(out, '8_continued.png') });

    console.log(`rts web test: the worker walked from (${worker.position[0].toFixed(1)}, ${worker.position[2].toFixed(1)}) ` +
                `to (${at[0].toFixed(1)}, ${at[2].toFixed(1)}), ${start.toFixed(1)} m -> ${now.toFixed(1)} m from the tap`);
    return 0;
  } catch (e) {
    console.error(`rts web test: ${step}: ${e.message}`);
    console.error('page console (last 40 lines):\n  ' + log.slice(-40).join('\n  '));
    return 1;
  } finally {
    fs.writeFileSync(path.join(out, 'console.log'), log.join('\n') + '\n');
    await browser.close();
    server.close();
  }
}

async function bench(args) {
  const server = await serve(path.resolve(args.page));
  const browser = await launch();
  const log = [];
  try {
    const url = `http://127.0.0.1:${server.address().port}/index.html?bench=${encodeURIComponent(args.frames)}`;
    const page = await open(browser, url, log);
    const deadline = Date.now() + 900000;
    let line;
    while (!(line = log.find((l) => l.includes('rts-bench ')))) {
      if (Date.now() > deadline) throw new Error('no result within 15 minutes');
      if (log.some((l) => /rts web: /.test(l) && /^error/.test(l))) throw new Error(log.join('\n'));
      await new Promise((r) => setTimeout(r, 250));
    }
    const result = JSON.parse(line.slice(line.indexOf('rts-bench ') + 10));
    result.browser = await browser.version();
    fs.writeFileSync(args.out, JSON.stringify(result) + '\n');
    return 0;
  } catch (e) {
    console.error(`rts bench web: the browser's run: ${e.message}`);
    return 1;
  } finally {
    await browser.close();
    server.close();
  }
}

const args = parseArgs(process.argv.slice(2));
const modes = { test, bench };
if (!modes[args.mode] || !args.page || !args.out) {
  console.error('usage: node browser.mjs test --page DIR --out DIR | bench --page DIR --frames N --out FILE');
  process.exit(2);
}
process.exit(await modes[args.mode](args));
