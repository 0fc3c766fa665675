#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks that every file a
# desktop needs lands in its standard place, that AppStream finds the desktop
# entry next to the metainfo, that the manual pages render cleanly and that
# the installed vexomat-flame runs.
#   check-install.sh BUILD-DIR HAVE-VEXOMAT(0|1)
set -euo pipefail
build=$1 have_vexomat=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.vexomat.Vexomat
expected=(
  bin/vexomat-flame
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/applications/$id.MailSettings.desktop
  share/metainfo/$id.MailSettings.metainfo.xml
  share/icons/hicolor/16x16/apps/$id.png
  share/icons/hicolor/32x32/apps/$id.png
  share/icons/hicolor/48x48/apps/$id.png
  share/icons/hicolor/128x128/apps/$id.png
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/vexomat.1.gz
  share/man/man1/vexomat-flame.1.gz
  share/man/man1/vexomat-mail-settings.1.gz
  share/man/man5/vexomat-book.5.gz
  share/vexomat/books/classic.toml
  share/vexomat/books/office.toml
  share/doc/vexomat/copyright
  share/doc/vexomat/changelog.gz
)
# The flame library, in the architecture's own directory.
libdir=lib/$(gcc -print-multiarch)
expected+=(
  include/vexomat/flame.h
  $libdir/libvexomat-flame.so.1
  $libdir/pkgconfig/vexomat-flame.pc
  $libdir/cmake/VexomatFlame/VexomatFlameConfig.cmake
  $libdir/cmake/VexomatFlame/VexomatFlameConfigVersion.cmake
)
[ -L "$prefix/$libdir/libvexomat-flame.so" ] || { echo "missing: $libdir/libvexomat-flame.so (the link)"; exit 1; }
[ "$have_vexomat" = 1 ] && expected+=(bin/vexomat bin/vexomat-mail-settings)
status=0
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || { echo "missing: $f"; status=1; }
done

# Each PNG is as big as the folder it sits in says.
for size in 16 32 48 128; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
  [ "$dims" = "${size}x${size}" ] || { echo "$png is $dims"; status=1; }
done

# The metainfo's launchable must find its desktop entry in the same tree.
appstreamcli validate-tree --no-net --no-color "$prefix" >/dev/null \
  || { appstreamcli validate-tree --no-net --no-color "$prefix"; status=1; }

version=$("$prefix/bin/vexomat-flame" --version)
[ "$version" = "vexomat-flame 1.0.1" ] || { echo "installed vexomat-flame says '$version'"; status=1; }

for page in man1/vexomat.1 man1/vexomat-flame.1 man1/vexomat-mail-settings.1 man5/vexomat-book.5; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/$page.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings"; status=1; }
done

# The installed books are found by name where they were installed.
office=$(XDG_DATA_HOME=/nonexistent XDG_DATA_DIRS="$prefix/share" "$prefix/bin/vexomat-flame" --list-books \
  | awk -F'\t' '$1 == "office" { print $4 }')
[ "$office" = "$prefix/share/vexomat/books/office.toml" ] \
  || { echo "the installed office book is not found by name ('$office')"; status=1; }
exit $status
