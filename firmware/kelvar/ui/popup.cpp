#include "kelvar/ui/popup.h"

#include "kelvar/platform/console.h"

namespace kelvar {

namespace {

// The page roles of before the open pop-up.
int32_t gSavedShownPage = 0;
int32_t gSavedDrawingPage = 1;

}  // namespace

int32_t OpenPopup(Panel* panel, PopupHandler handler, uint32_t argument) {
  gSavedShownPage = gConsole.shownPage;
  gSavedDrawingPage = gConsole.drawingPage;
  gConsole.drawingPage = kPopupDrawingPage;
  CopyBack();  // the pop-up is drawn over the current screen
  gConsole.shownPage = kPopupShownPage;
  gTitleMode = true;
  DrawPanel(*panel, kPopupDrawingPage);
  gTitleMode = false;
  Present();  // page 3 on screen, page 2 becomes the drawing page
  CopyBack();
  return handler != nullptr ? handler(panel, argument) : 0;
}

void ClosePopup() {
  gConsole.drawingPage = gSavedShownPage;
  gConsole.shownPage = gSavedDrawingPage;
  Present();
}

}  // namespace kelvar
