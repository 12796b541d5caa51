#pragma once

#include <QIcon>

// The 16 x 16 pictures of the main window, drawn in code.

// The connection tree's images, by index.
enum TConnectionImage : int { ciStopped, ciWaiting, ciConnected, ciError, ciFolder };
// The tab images of the main page control.
enum TMainPageImage : int { miNetwork, miAutomation, miList };
// The images of the connection actions.
enum TActionImage : int { aiAdd, aiRemove, aiEdit, aiStart, aiStop, aiRestart };

// Drawn once on first use (GUI thread only).
const QIcon& ConnectionStatusImage(TConnectionImage iImage);
QIcon MainPageImage(TMainPageImage iImage);
QIcon ActionImage(TActionImage iImage);
