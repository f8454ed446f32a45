#pragma once

#include <QtGlobal>

// settings.dat keeps hot keys as the Windows hot-key control wrote them: the virtual-key code in
// the high word, the control's modifier flags in the low word. These map them to X11.

// The X key symbol of a virtual-key code; 0 for a code without one.
quint32 KeySymForVirtualKey(quint32 virtualKey);

// The X modifier mask of the control's flags: 1 Shift, 2 Ctrl, 4 Alt (Mod1), 8 extended (Mod4, Super).
quint16 X11ModifiersForHotKeyFlags(quint32 flags);
