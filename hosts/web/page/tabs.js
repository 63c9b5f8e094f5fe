// The tabs of the page in one browser: this tab's name, and the locks (Web Locks) by which the
// tabs take turns at the cars and tell whether another tab still lives.

export const tab = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
export const locks = navigator.locks;  // none outside a secure context
// Web Locks: the one tab that writes the cars, and each tab's own (held while it lives).
export const CARS_LOCK = 'quardovin-cars';
export const TAB_LOCK = 'quardovin-tab-';

// Runs `work` as the one tab that writes the cars (Web Locks), or at once where there are none.
export const asWriter = (work) => (locks ? locks.request(CARS_LOCK, work) : work());

// The names of the locks held now (of the tabs alive); empty without Web Locks.
export async function heldLocks() {
  return locks ? new Set((await locks.query()).held.map((lock) => lock.name)) : new Set();
}

// This tab's own lock, held while it lives: its journal is offered elsewhere only once it is gone.
export function holdOwnLock() {
  if (locks) locks.request(TAB_LOCK + tab, () => new Promise(() => {})).catch(() => {});
}
