#include "win32app/dialog_pixels.h"

namespace kx::win32app {
namespace {

// The template font's units at 100 %: "MS UI Gothic" 9 pt at 96 dpi.
constexpr int kOriginalUnitWidth = 6;
constexpr int kOriginalUnitHeight = 12;

}  // namespace

DialogPixels::DialogPixels(HWND dialog) {
  RECT units{0, 0, 4, 8};
  if (!MapDialogRect(dialog, &units) || units.right <= 0 || units.bottom <= 0) {
    units = {0, 0, kOriginalUnitWidth, kOriginalUnitHeight};
  }
  unitWidth_ = units.right;
  unitHeight_ = units.bottom;
}

int DialogPixels::X(int pixels) const { return MulDiv(pixels, unitWidth_, kOriginalUnitWidth); }

int DialogPixels::Y(int pixels) const { return MulDiv(pixels, unitHeight_, kOriginalUnitHeight); }

}  // namespace kx::win32app
