#!/usr/bin/env bash
# Builds the .debs from the build tree in a scratch directory (vexomat and the
# flame library's libvexomat-flame1 and libvexomat-flame-dev), runs lintian on
# each, checks that the unpacked programs find all their libraries, and that a
# program built on the unpacked library packages composes what the packaged
# vexomat-flame composes.
#   check-deb.sh BUILD-DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vexomat_1.1.0_*.deb)
lib=$(ls "$out"/libvexomat-flame1_1.1.0_*.deb)
dev=$(ls "$out"/libvexomat-flame-dev_1.1.0_*.deb)
status=0

# Errors and warnings fail the test; informational tags are only printed.
for package in "$deb" "$lib" "$dev"; do
  lintian_status=0
  lintian --fail-on error,warning -I "$package" >"$out/lintian.log" 2>&1 || lintian_status=$?
  grep -v 'root privileges' "$out/lintian.log" || true
  [ "$lintian_status" -eq 0 ] || { echo "lintian found errors or warnings in $(basename "$package")"; status=1; }
  dpkg-deb --field "$package" Package Version Section Depends
done

# The development package needs exactly this version of the library.
case "$(dpkg-deb --field "$dev" Depends)" in
  *"libvexomat-flame1 (= 1.1.0)"*) ;;
  *) echo "libvexomat-flame-dev does not depend on libvexomat-flame1 (= 1.1.0)"; status=1 ;;
esac
for package in "$deb" "$lib" "$dev"; do dpkg-deb -x "$package" "$out/root"; done
so=$out/root/usr/lib/x86_64-linux-gnu/libvexomat-flame.so.1
soname=$(readelf -d "$so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = libvexomat-flame.so.1 ] || { echo "the library's soname is '$soname'"; status=1; }
# The symbols file lists exactly what the library exports.
dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./symbols | sed -n 's/^ \([^ ]*\) .*/\1/p' | sort > "$out/listed"
nm -D --defined-only --with-symbol-versions "$so" | awk '{print $3}' | sed 's/@@/@/; /@/!s/.*/&@&/' | sort > "$out/exported"
diff "$out/listed" "$out/exported" || { echo "the symbols file and the library's symbols differ"; status=1; }

# A program built on the unpacked packages, as a user of them builds it.
export PKG_CONFIG_PATH=$out/root/usr/lib/x86_64-linux-gnu/pkgconfig
cc -o "$out/consumer" "$(dirname "$0")/library/consumer.c" $(pkg-config --cflags --libs vexomat-flame)
LD_LIBRARY_PATH=$(pkg-config --variable=libdir vexomat-flame) \
  "$out/consumer" 99 1 2 7 @none @none 3 > "$out/library.out"
"$out/root/usr/bin/vexomat-flame" --seed 99 --style k12 --titles 2 --putz --disbelief --caps \
  --count 3 > "$out/command.out"
cmp "$out/library.out" "$out/command.out" || { echo "the packaged library composes other flames than vexomat-flame"; status=1; }
for program in vexomat vexomat-flame vexomat-mail-settings; do
  missing=$(ldd "$out/root/usr/bin/$program" | grep 'not found' || true)
  [ -z "$missing" ] || { echo "$program: $missing"; status=1; }
done
# The settings program comes with its menu entry, AppStream entry and manual page.
for f in usr/share/applications/org.vexomat.Vexomat.MailSettings.desktop \
    usr/share/metainfo/org.vexomat.Vexomat.MailSettings.metainfo.xml \
    usr/share/man/man1/vexomat-mail-settings.1.gz; do
  [ -f "$out/root/$f" ] || { echo "not in the package: $f"; status=1; }
done
version=$("$out/root/usr/bin/vexomat-flame" --version)
[ "$version" = "vexomat-flame 1.1.0" ] || { echo "packaged vexomat-flame says '$version'"; status=1; }
exit $status
