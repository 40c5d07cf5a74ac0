// The selected input method's icon on the host's input-panel button: the
// pictures of the image lists its information names (IMINFO hImageNarrow and
// hImageWide at iNarrow and iWide), copied, since the method frees its lists
// when it is deselected. User-interface thread only.
#pragma once
#include "platform/input_panel.h"

#include <QImage>

class QAbstractButton;

// Keeps copies of the two icons `info` names; a list that is missing or holds
// no picture at its index leaves that icon empty.
void TakePanelIcons(const IMINFO& info);
void ForgetPanelIcons();

// The icon for a screen of that size: the wide one on a screen wider than
// tall, the narrow one otherwise, the other when that one is empty; null when
// the method gave neither.
QImage PanelButtonIcon(int screenWidth, int screenHeight);
// Shows that icon on `button`, or the keyboard sign when there is none.
void ShowPanelIcon(QAbstractButton* button, int screenWidth, int screenHeight);
