// Pixel figures the wizard fixes itself (where the update dialog's controls
// go when it is compacted, its height, small gaps) are those of its dialogs
// drawn with their template's font at 100 % scaling, where a dialog unit is
// 6/4 of a pixel across and 12/8 down. They are converted with the dialog's
// own units, so they keep their places beside the controls, which the
// template sizes in dialog units, at any scaling and with any font the
// system puts in the template font's place. With that font at 100 % they
// stay as they are.
#pragma once

#include "win32app/win32_api.h"

namespace kx::win32app {

class DialogPixels {
 public:
  // The dialog's units, as the system maps dialog units to pixels for it.
  explicit DialogPixels(HWND dialog);

  int X(int pixels) const;  // a horizontal figure
  int Y(int pixels) const;  // a vertical figure

 private:
  int unitWidth_;   // pixels per 4 dialog units across
  int unitHeight_;  // pixels per 8 dialog units down
};

}  // namespace kx::win32app
