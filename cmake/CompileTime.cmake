# Two ways to compile each target in less time: precompiled headers and unity builds.
#
# A compiler cache cannot share objects built against a precompiled header or in a batch between
# build folders (each folder's header differs byte for byte, and a batch changes with any of its
# sources), and where a cache is in use, objects shared between build folders and work trees save
# more: there both are used only on request. A machine without one (CI) uses both.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(compile_time_savers_by_default OFF)
else()
  set(compile_time_savers_by_default ON)
endif()

# Precompiled headers: each target parses its heaviest third-party headers once instead of once per
# source. Only standard, GoogleTest, Google Benchmark and Qt headers go in: they are self-contained
# and guarded, so including them ahead of a source changes nothing it means. Our own headers stay
# out, so that a source still has to include what it uses from the project.
option(ORVALIX_PRECOMPILE_HEADERS "Precompile the standard, test and Qt headers of each target"
  ${compile_time_savers_by_default})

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

# Unity builds: the libraries compile their sources in batches, one compiler run per batch, which
# takes about half the time of one run per source. Sources of one batch share a translation unit,
# so two of them cannot both define a helper of one name in an unnamed namespace (a build with
# batches finds that), and a source's missing include can go unnoticed (a build without them finds
# that): developers' builds with a cache and CI's build without one check both.
option(ORVALIX_UNITY_BUILD "Compile the libraries' sources in batches" ${compile_time_savers_by_default})

# orvalix_unity_build(TARGET): TARGET compiles its sources in batches.
function(orvalix_unity_build target)
  if(ORVALIX_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()
