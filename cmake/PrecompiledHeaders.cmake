# Precompiled headers: each target parses its heaviest third-party headers once instead of once per
# source. Only standard, GoogleTest, Google Benchmark and Qt headers go in: they are self-contained
# and guarded, so including them ahead of a source changes nothing it means. Our own headers stay
# out, so that a source still has to include what it uses from the project.
# A compiler cache cannot share objects built against a precompiled header between build folders
# (each folder's header differs byte for byte), and where a cache is in use, objects shared between
# build folders and work trees save more: there the headers are precompiled only on request.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(precompile_by_default OFF)
else()
  set(precompile_by_default ON)
endif()
option(ORVALIX_PRECOMPILE_HEADERS "Precompile the standard, test and Qt headers of each target" ${precompile_by_default})

set(ORVALIX_PCH_STANDARD
  <algorithm> <atomic> <chrono> <cstddef> <cstdint> <functional> <map> <memory> <mutex>
  <optional> <span> <stdexcept> <string> <string_view> <thread> <utility> <vector>)
set(ORVALIX_PCH_GOOGLETEST <gtest/gtest.h> <gmock/gmock.h>)
set(ORVALIX_PCH_BENCHMARK <benchmark/benchmark.h>)
set(ORVALIX_PCH_QT
  <QApplication> <QWidget> <QDialog> <QMessageBox> <QTreeView> <QHeaderView> <QAbstractItemModel>
  <QPushButton> <QLineEdit> <QLabel> <QComboBox> <QCheckBox> <QTabWidget> <QVBoxLayout>
  <QHBoxLayout> <QAction> <QMenu> <QPainter> <QTimer> <QString> <QStringList>)
set(ORVALIX_PCH_QTEST <QTest>)

# orvalix_precompile_headers(TARGET HEADER...): TARGET compiles its sources against HEADER...
function(orvalix_precompile_headers target)
  if(ORVALIX_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
