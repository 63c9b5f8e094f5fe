// What the page's modules share of the program's run.

// The page says how far it is on its body, for whoever drives it (the tests, the probes):
// data-painted once the program's first frame is shown (made at build time, first_frame.js),
// data-shown once the program has drawn its own first frame (it listens from then on),
// data-state "running" (the cars listed) or "ended" (the end's cars stored), data-changes the
// number of changes to the cars stored and shown so far, data-screen what the program shows,
// data-offers the offers shown so far (kept drawings, shared cars) and data-journal the journal
// writes done.
export const run = {
  program: null,     // the module of the program running or last run
  running: false,    // the program is between its start and its end
  runs: 0,           // the program's starts in this tab
  leaving: false,    // the page is being hidden for good (closed, reloaded, left)
  screenState: 'loading',  // what the program's screen shows (PageScreenState)
};
