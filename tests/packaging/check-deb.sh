#!/usr/bin/env bash
# Builds the .deb from the build tree in a scratch directory, runs lintian on it
# and checks that the unpacked programs find all their libraries.
#   check-deb.sh BUILD-DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vexomat_1.0.1_*.deb)
status=0

# Errors and warnings fail the test; informational tags are only printed.
lintian_status=0
lintian --fail-on error,warning -I "$deb" >"$out/lintian.log" 2>&1 || lintian_status=$?
grep -v 'root privileges' "$out/lintian.log" || true
[ "$lintian_status" -eq 0 ] || { echo "lintian found errors or warnings"; status=1; }

dpkg-deb --field "$deb" Package Version Depends
dpkg-deb -x "$deb" "$out/root"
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
[ "$version" = "vexomat-flame 1.0.1" ] || { echo "packaged vexomat-flame says '$version'"; status=1; }
exit $status
