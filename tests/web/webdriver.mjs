// The browser tests' WebKit: Debian's WebKitWebDriver driving MiniBrowser (WebKitGTK) on a private
// Xvfb, over plain WebDriver (HTTP and JSON, through fetch), behind the part of puppeteer's Page and
// Browser that the tests use. A browser context is a WebDriver session of its own (MiniBrowser in
// automation keeps no profile: each session starts with empty storage); a page is a window of its
// session. Classic WebDriver sends no events: the page's errors are gathered by a hook the
// adapter puts into each page it loads (errors before the hook are not seen), and the page's
// confirm() questions are answered as they come, between commands.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const DRIVER = '/usr/bin/WebKitWebDriver';

// WebDriver's key values of the named keys the tests press (puppeteer's names).
const KEYS = {
  Enter: '\uE007', Backspace: '\uE003', Escape: '\uE00C', Tab: '\uE004', Shift: '\uE008',
  Control: '\uE009', Alt: '\uE00A', ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012',
  ArrowRight: '\uE014', Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F',
  Delete: '\uE017', Insert: '\uE016', F1: '\uE031', F10: '\uE03A',
};
const keyValue = (name) => KEYS[name] ?? (/^Key[A-Z]$/.test(name) ? name[3].toLowerCase()
                                                                   : /^Digit[0-9]$/.test(name) ? name[5] : name);

// A free TCP port on 127.0.0.1, for the driver to listen on.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Waits until `condition` gives a true value, polling; fails after `timeout` ms saying `what`.
async function until(condition, what, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await condition().catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
}

// A private X server (its own display number, -displayfd) for this process's WebKit: started
// once, ended when the process ends, with every driver on it.
let display = null;
const children = [];
process.on('exit', () => {
  for (const child of children) child.kill();
  if (display) {
    fs.rmSync(`/tmp/.X11-unix/X${display.slice(1)}`, {force: true});
    fs.rmSync(`/tmp/.X${display.slice(1)}-lock`, {force: true});
  }
});
async function startDisplay() {
  if (display) return display;
  // Ended by a signal (ctest's timeout), the process ends through its exit handlers all the same.
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP'])
    process.on(signal, () => process.exit(128 + os.constants.signals[signal]));
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
                     {stdio: ['ignore', 'pipe', 'ignore']});
  children.push(xvfb);
  display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', () => reject(new Error('Xvfb ended before it gave its display')));
  });
  // The server and the drivers keep the process running no longer than its tests.
  xvfb.stdout.destroy();
  xvfb.unref();
  return display;
}

// A driver of its own for each session (WebKitWebDriver keeps one session at a time): its URL
// and its process.
async function startDriver() {
  const on = await startDisplay();
  const port = await freePort();
  const child = spawn(DRIVER, [`--port=${port}`], {stdio: 'ignore', env: {...process.env, DISPLAY: on}});
  child.unref();
  children.push(child);
  const url = `http://127.0.0.1:${port}`;
  await until(() => fetch(`${url}/status`, {signal: AbortSignal.timeout(5000)})
                        .then((response) => response.ok), 'WebKitWebDriver');
  return {url, child};
}

class WebDriverError extends Error {}

// One WebDriver session: one MiniBrowser with its own storage, its windows the pages.
class Session {
  constructor(url, id) {
    this.url = url;
    this.id = id;
    this.current = null;  // the window commands go to now
  }

  // A MiniBrowser that never comes up (it happened once in a run on two loaded cores: the
  // session's request unanswered for the test's whole time) is given a minute, then a driver and a
  // browser of their own once more; no page has been asked for yet.
  static async open() {
    for (let attempt = 1; ; ++attempt) {
      const {url, child} = await startDriver();
      try {
        const response = await fetch(`${url}/session`, {method: 'POST', signal: AbortSignal.timeout(60000),
          body: JSON.stringify({capabilities: {alwaysMatch: {browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']},
            unhandledPromptBehavior: 'ignore'}}})});
        const {value} = await response.json();
        if (!value?.sessionId) throw new WebDriverError(`no WebKit session: ${JSON.stringify(value)}`);
        const session = new Session(url, value.sessionId);
        session.child = child;
        return session;
      } catch (error) {
        child.kill();
        if (attempt === 2) throw error;
        console.log(`# WebKit's session did not start (${error.message}); once more`);
      }
    }
  }

  async command(method, what, body) {
    // A command that hangs (a page that never answers) fails in a minute, not at ctest's limit.
    const response = await fetch(`${this.url}/session/${this.id}${what}`, {
      method, headers: {'Content-Type': 'application/json'}, signal: AbortSignal.timeout(60000),
      body: body === undefined ? undefined : JSON.stringify(body)});
    const {value} = await response.json();
    if (!response.ok) {
      const error = new WebDriverError(`${method} ${what}: ${value?.error}: ${value?.message}`);
      error.code = value?.error;
      throw error;
    }
    return value;
  }

  async toWindow(handle) {
    if (this.current === handle) return;
    await this.command('POST', '/window', {handle});
    this.current = handle;
  }

  async close() {
    await this.command('DELETE', '').catch(() => {});
    this.child.kill();
  }
}

// The script run in the page for evaluate(): the function's source and its arguments in, its
// result (or its error's text) out, a promise waited for.
const RUN = `const [source, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  if (!window.__quardovinErrors) {
    window.__quardovinErrors = [];
    window.addEventListener('error', (event) => window.__quardovinErrors.push(event.message));
    window.addEventListener('unhandledrejection', (event) => window.__quardovinErrors.push(String(event.reason)));
    const error = console.error;
    console.error = (...parts) => { window.__quardovinErrors.push(parts.join(' ')); error(...parts); };
  }
  Promise.resolve().then(() => (0, eval)('(' + source + ')')(...args)).then(
    (value) => done({value: value === undefined ? null : value, errors: window.__quardovinErrors.splice(0)}),
    (error) => done({error: String(error && error.message || error), errors: window.__quardovinErrors.splice(0)}));`;

// A window of a session, as puppeteer's Page is used by the tests.
class Page {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle;
    this.errors = [];
    this.closed = false;
    this.answer = null;  // answers a confirm(): (message) => true to accept
    this.keyboard = {
      press: (name) => this.keys([keyValue(name)], true),
      type: (text) => this.keys([...text], true),
      down: (name) => this.keys([keyValue(name)], false, 'keyDown'),
      up: (name) => this.keys([keyValue(name)], false, 'keyUp'),
    };
    this.mouseAt = [0, 0];
    this.mouse = {
      move: (x, y) => { this.mouseAt = [Math.round(x), Math.round(y)]; return this.pointer([{type: 'pointerMove', x: this.mouseAt[0], y: this.mouseAt[1], origin: 'viewport'}]); },
      down: () => this.pointer([{type: 'pointerDown', button: 0}]),
      up: () => this.pointer([{type: 'pointerUp', button: 0}]),
    };
  }

  async command(method, what, body) {
    await this.session.toWindow(this.handle);
    await this.answerQuestion();
    const value = await this.session.command(method, what, body);
    await this.answerQuestion();
    return value;
  }

  // A confirm() the page shows: answered as `answer` says (dismissed without one).
  // Whether one was open.
  async answerQuestion() {
    if (!this.answer) return false;
    let text;
    try {
      text = await this.session.command('GET', '/alert/text');
    } catch (e) {
      return false;  // no question open
    }
    this.asked?.push(text);
    await this.session.command('POST', this.answer(text) ? '/alert/accept' : '/alert/dismiss', {});
    return true;
  }

  on(event, handler) {
    if (event === 'dialog') throw new Error('in WebKit, questions are answered through answerDialogs');
    void handler;
  }

  async goto(url) {
    await this.command('POST', '/url', {url});
  }
  async reload() {
    await this.command('POST', '/refresh', {});
  }
  async bringToFront() {
    await this.session.toWindow(this.handle);
  }
  async close() {
    if (this.closed) return;
    // A session ends with its last window: a blank one is kept for its next page.
    const others = this.context.pages.filter((page) => page !== this && !page.closed);
    if (others.length === 0 && !this.context.spare) {
      await this.session.toWindow(this.handle);
      ({handle: this.context.spare} = await this.session.command('POST', '/window/new', {type: 'window'}));
    }
    await this.command('DELETE', '/window');
    this.closed = true;
    // Commands need an open window to go to.
    this.session.current = null;
    await this.session.toWindow(others[0]?.handle ?? this.context.spare);
  }
  isClosed() {
    return this.closed;
  }

  async setViewport({width, height}) {
    // The window's size less what its frame takes, so that the page's viewport is as asked.
    await this.command('POST', '/window/rect', {width, height});
    const [innerWidth, innerHeight] = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
    await this.command('POST', '/window/rect', {width: 2 * width - innerWidth, height: 2 * height - innerHeight});
  }

  async evaluate(fn, ...args) {
    const source = fn.toString();  // a function, or a function's source
    const result = await this.command('POST', '/execute/async', {script: RUN, args: [source, args]});
    this.errors.push(...(result?.errors ?? []));
    if (result?.error !== undefined) throw new Error(`evaluate: ${result.error}`);
    return result?.value;
  }
  async $eval(selector, fn, ...args) {
    return this.evaluate(`(selector, source, args) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error('no element matches ' + selector);
      return (0, eval)('(' + source + ')')(element, ...args);
    }`, selector, fn.toString(), args);
  }
  async $$eval(selector, fn, ...args) {
    return this.evaluate(`(selector, source, args) =>
      (0, eval)('(' + source + ')')([...document.querySelectorAll(selector)], ...args)`, selector, fn.toString(), args);
  }
  async $(selector) {
    const found = await this.command('POST', '/elements', {using: 'css selector', value: selector});
    if (found.length === 0) return null;
    const id = Object.values(found[0])[0];
    return {
      uploadFile: (...files) => this.command('POST', `/element/${id}/value`, {text: files.join('\n')}),
      click: () => this.command('POST', `/element/${id}/click`, {}),
    };
  }
  async waitForSelector(selector, {timeout = 20000} = {}) {
    return until(() => this.evaluate((selector) => Boolean(document.querySelector(selector)), selector),
                 `selector ${selector}`, timeout);
  }
  async waitForFunction(fn, {timeout = 20000} = {}, ...args) {
    const value = await until(() => this.evaluate(fn, ...args), `function ${fn}`, timeout);
    return {jsonValue: async () => value};
  }
  async click(selector) {
    if (this.answer) {
      // A click that may ask (confirm) is made from a task of the page's own, so that no command
      // waits on the question; the question is answered once it shows.
      await this.evaluate((selector) => {
        const element = document.querySelector(selector);
        if (!element) throw new Error(`no element matches ${selector}`);
        setTimeout(() => element.click());
      }, selector);
      const deadline = Date.now() + 1000;
      while (Date.now() < deadline && !(await this.answerQuestion())) await new Promise((resolve) => setTimeout(resolve, 20));
      return;
    }
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    await element.click();
  }
  async focus(selector) {
    await this.$eval(selector, (element) => element.focus());
  }
  async addStyleTag({content}) {
    await this.evaluate((content) => {
      const style = document.createElement('style');
      style.textContent = content;
      document.head.append(style);
    }, content);
  }
  async screenshot({path: file}) {
    fs.writeFileSync(file, Buffer.from(await this.command('GET', '/screenshot'), 'base64'));
  }

  async keys(values, pressed, only) {
    const actions = [];
    for (const value of values) {
      if (!only || only === 'keyDown') actions.push({type: 'keyDown', value});
      if (!only || only === 'keyUp') actions.push({type: 'keyUp', value});
    }
    await this.command('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
    void pressed;
  }
  async pointer(actions) {
    await this.command('POST', '/actions', {actions: [{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions}]});
  }
}

// A browser context: a session and its pages.
class Context {
  constructor(session) {
    this.session = session;
    this.pages = [];
    this.spare = null;  // a blank window of the session no page has yet
  }
  static async open() {
    const context = new Context(await Session.open());
    context.spare = await context.session.command('GET', '/window');
    return context;
  }
  async newPage() {
    let handle = this.spare;
    this.spare = null;
    if (!handle) ({handle} = await this.session.command('POST', '/window/new', {type: 'window'}));
    const page = new Page(this.session, handle);
    page.context = this;
    this.pages.push(page);
    return page;
  }
  async close() {
    await this.session.close().catch(() => {});
  }
}

// WebKit as the tests' browser: each context a session of its own, the browser's own pages in
// one made when the first is asked for.
export async function launchWebKit() {
  const contexts = [];
  let first = null;
  return {
    async newPage() {
      if (!first) {
        first = await Context.open();
        contexts.push(first);
      }
      return first.newPage();
    },
    async createBrowserContext() {
      const context = await Context.open();
      contexts.push(context);
      return context;
    },
    async close() {
      await Promise.all(contexts.map((context) => context.close()));
    },
  };
}
