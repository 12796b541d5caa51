#pragma once

#include "Classes/GlobalTypes.h"
#include "Classes/TextMap.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

// One tile of a parameter wall and what is known of the parameter assigned to it.
struct TParameterWallInfo {
  bool IsDefined = false;  // a parameter is assigned to the tile
  std::string ID;          // the assigned parameter's path
  TParameterInfo Info;     // its description, once received
  TParameterState State;   // its state, once received
};

// Many Boolean parameters of one connection at a glance: a grid of tiles, one per parameter, green
// for true, red for false, grey while unknown or unassigned, each with its index written in it
// when tiles are at least 12 pixels high, and a hint with the parameter's details under the mouse.
// Tile i sits in column i mod SizeX and row i div SizeX.
//
// The wall is drawn into a picture of its own; a new state redraws one tile there, so a wall of
// thousands of tiles repaints by copying the picture instead of recomputing every tile.
class TParameterWall : public QWidget {
  Q_OBJECT

public:
  // iSizeX tiles per row, iSizeY rows, all unassigned. Sizes below 1 are a programming error
  // (std::out_of_range).
  TParameterWall(QWidget* iParent, int iSizeX, int iSizeY, std::string iConnectionID);

  const std::string& ConnectionID() const { return fConnectionID; }
  int SizeX() const { return fSizeX; }
  int SizeY() const { return fSizeY; }
  int TileCount() const { return static_cast<int>(fParameters.size()); }
  const TParameterWallInfo& Tile(int iIndex) const { return fParameters.at(iIndex); }
  // Whether the last full drawing wrote the tile indexes.
  bool WallLabels() const { return fWallLabels; }

  // Assigns a parameter to a tile, its value unknown. An index outside the wall is a programming
  // error (std::out_of_range); an ID that another tile holds fails with "Duplicates not allowed".
  // Both leave the wall as it was.
  void SetParameter(int iIndex, const std::string& iID);
  // The description or state of a parameter on the wall; a parameter not on it changes nothing,
  // nor does a state older than the tile's (TParameterState::Supersedes).
  void ParameterInfoReceived(const TParameterInfo& iInfo);
  void ParameterStateReceived(std::string_view iParameterID, const TParameterState& iState);

  QRect GetTileRect(int iIndex) const;
  int GetTileIndexAt(int iX, int iY) const;
  // "index - summary" (the summary only when there is one), "State: " and the value's text, and
  // "Updated: " with the time once a state arrived, one per line.
  QString GetTileHint(int iIndex) const;

  // The pixel rectangle of a tile in a control of iControlSize: tiles fill the control without
  // gaps, their sizes differing by one pixel at most (edges rounded, halves to even).
  static QRect TileRect(int iIndex, int iSizeX, int iSizeY, QSize iControlSize);
  // The tile under a point; points outside the control give the nearest tile of their row or column.
  static int TileIndexAt(QPoint iPoint, int iSizeX, int iSizeY, QSize iControlSize);

protected:
  void paintEvent(QPaintEvent* iEvent) override;
  void resizeEvent(QResizeEvent* iEvent) override;
  void mouseMoveEvent(QMouseEvent* iEvent) override;

private:
  void PaintWall();
  void PaintTile(QPainter& ioPainter, int iIndex) const;
  // Brings one tile of a valid picture up to date and schedules it for the screen.
  void RepaintTile(int iIndex);
  int FindTile(std::string_view iID) const;

  std::string fConnectionID;
  QImage fDoubleBuffer;
  bool fImageValid = false;
  bool fWallLabels = false;
  int fSizeX;
  int fSizeY;
  std::vector<TParameterWallInfo> fParameters;
  TTextMap<int> fParametersMap;  // parameter ID to tile index
};
