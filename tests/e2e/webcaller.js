// A caller in a real browser, for the web line's end-to-end test: headless Chromium (the one on PATH)
// driven by Playwright opens the board's page, and this program is the test's terminal on it.
//
//     node webcaller.js URL
//
// What the board sends (the binary frames the page receives) comes out on stdout as the bytes they
// are; what comes in on stdin is typed into the page with the browser's keyboard (CR as Enter), so it
// goes through the page's own translation. A line "\x1cCOMMAND\n" on stdin is a command instead:
//     screen       the rows the terminal shows, as JSON {"rows": [...], "colours": [...]}
//     shot PATH    a screenshot of the page into PATH
//     quit         closes the browser and ends
// Each answer comes back as "\x1c" + JSON + "\x1c". When the board closes the WebSocket, "\x1cclosed\x1c".
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { chromium } = require(path.join(__dirname, "../../web/node_modules/playwright-core"));

function chromiumOnPath() {
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

function reply(obj) {
  process.stdout.write("\x1c" + JSON.stringify(obj) + "\x1c");
}

async function main() {
  const url = process.argv[2];
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vlmr-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe",
    "--no-startup-window",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath: chromiumOnPath(), ignoreDefaultArgs: true, args });
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  page.on("websocket", (ws) => {
    ws.on("framereceived", (f) => {
      process.stdout.write(Buffer.isBuffer(f.payload) ? f.payload : Buffer.from(f.payload, "latin1"));
    });
    ws.on("close", () => reply("closed"));
  });
  await page.goto(url);
  await page.waitForSelector(".xterm-rows");
  await page.click("#terminal");

  let queue = Promise.resolve();
  let pending = Buffer.alloc(0);
  const finish = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(0);
  };
  const command = async (line) => {
    if (line === "screen") {
      reply(await page.evaluate(() => {
        const rows = Array.from(document.querySelectorAll(".xterm-rows > div")).map((d) => d.textContent);
        const colours = new Set();
        for (const span of document.querySelectorAll(".xterm-rows span")) {
          for (const c of span.classList) if (/^xterm-(fg|bg)-\d+$/.test(c)) colours.add(c);
        }
        return { rows, colours: Array.from(colours) };
      }));
    } else if (line.startsWith("shot ")) {
      await page.screenshot({ path: line.slice(5) });
      reply("shot");
    } else if (line === "quit") {
      await finish();
    }
  };
  const typeKey = async (ch) => {
    if (ch === "\r") await page.keyboard.press("Enter");
    else if (ch === "\b") await page.keyboard.press("Backspace");
    else await page.keyboard.type(ch);
  };
  process.stdin.on("data", (data) => {
    pending = Buffer.concat([pending, data]);
    for (;;) {
      if (pending.length === 0) break;
      if (pending[0] === 0x1c) {
        const nl = pending.indexOf(0x0a);
        if (nl < 0) break;
        const line = pending.subarray(1, nl).toString("utf8");
        pending = pending.subarray(nl + 1);
        queue = queue.then(() => command(line));
        continue;
      }
      const ch = pending.subarray(0, 1).toString("latin1");
      pending = pending.subarray(1);
      queue = queue.then(() => typeKey(ch));
    }
  });
  process.stdin.on("end", () => { queue = queue.then(finish); });
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + "\n");
  process.exit(1);
});
