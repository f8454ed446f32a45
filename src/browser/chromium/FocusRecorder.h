#pragma once

// Where the tab in front cannot be told from the desktop's windows (a Wayland session), the tab the
// user was in last is the one whose page had the focus last. Each page of a reached browser keeps
// that time itself: a recorder in the program's own world of the page (the page's scripts never
// see it) notes the time whenever the page or one of its elements gains or loses the focus, and
// once when it starts in a page that has the focus. Times are milliseconds since the epoch
// (performance.timeOrigin + performance.now()), so pages of different browsers compare.

// Installs the recorder once per document and answers the time the page last gained or lost the
// focus (0: not since the recorder started). Run on every new document and again to read the time.
inline constexpr const char* kFocusRecorderScript = R"JS(
(() => {
  const now = () => performance.timeOrigin + performance.now();
  let r = globalThis.__bramblequillFocus;
  if (!r) {
    r = globalThis.__bramblequillFocus = {at: 0};
    const mark = () => { r.at = now(); };
    addEventListener('focus', mark, true);
    addEventListener('blur', mark, true);
    if (document.hasFocus()) mark();
  }
  return r.at;
})()
)JS";
