#pragma once
// The layer order of src/ as rules over #include lines, for the test that
// reads every include of the tree.
//
// Layers, lowest first; a file includes only its own unit and units below
// it:
//   base < platform < options < jobs
//   < storage, zip, net, cloud (peers; storage may include zip and net)
//   < engine/common < engine/files, engine/driveimage, engine/appsdata (peers)
//   < notify < app
//   < cli, gui (side by side; neither includes the other), and inside gui:
//     gui/common < gui/tools < gui/notify < gui/editing < gui/shell
//   tools/wbadmin, the image tool, is a program of its own: it includes
//   none of the layers and none of them includes it except the tests.
// Besides: only src/gui includes Qt Widgets headers, and only src/platform
// (and the image tool, which is all operating-system work) includes the
// operating system's headers.
#include <QString>

#include <optional>

namespace Layers {

// The unit a path below src/ belongs to ("jobs", "engine/files",
// "gui/shell"); empty when it lies in no layer.
QString UnitOf(const QString &pathBelowSrc);

// Why a file of unit `from` may not include unit `to`; nothing when it may.
std::optional<QString> UpwardInclude(const QString &from, const QString &to);

// The header named in #include <...> belongs to the operating system (POSIX,
// Linux, glibc extensions), not to the C or C++ library or a third-party
// library.
bool IsOsHeader(const QString &header);

// Files below src/ that may include the operating system's headers.
bool MayIncludeOsHeaders(const QString &pathBelowSrc);

// The header named in #include <...> is one of Qt Widgets; `widgetsHeaders`
// is the folder of Qt's QtWidgets headers.
bool IsWidgetsHeader(const QString &header, const QString &widgetsHeaders);

} // namespace Layers
