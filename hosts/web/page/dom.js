// The page's elements the modules share, and the panel's lines and buttons.

export const $ = (id) => document.getElementById(id);
export const body = document.body;

// A line of the panel's messages; `refused` in the colour of a refusal, `extra` after its text.
export function say(text, refused, extra) {
  const line = document.createElement('p');
  line.textContent = text;
  if (refused) line.className = 'refused';
  if (extra) line.append(extra);
  $('messages').append(line);
}

export const button = (text, action, label) => {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  if (label) b.setAttribute('aria-label', label);
  b.addEventListener('click', action);
  return b;
};
