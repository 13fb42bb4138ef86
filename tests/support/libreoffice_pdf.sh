#!/usr/bin/env bash
# LibreOffice's PDF of a file, for the tests that hand our files to it:
#   libreoffice_pdf.sh <folder> <file>    writes <folder>/<file's stem>.pdf
# Each conversion keeps its profile in the folder, so tests running side by side share none.
#
# The first start after LibreOffice was installed also sets up what every profile shares (the
# extension cache under /var/spool/libreoffice, the bundled extensions' registration). Several
# tests starting it at that moment raced each other there, and one died before it opened its
# file with "Unspecified Application Error". So the first conversion on a machine is preceded by
# a start of its own, one at a time under a lock, and later ones find that done.
set -uo pipefail

folder=$1 file=$2
[[ -f $folder/$file ]] || { echo "libreoffice_pdf: no file $folder/$file" >&2; exit 2; }
command -v soffice >/dev/null || { echo "libreoffice_pdf: soffice is not installed" >&2; exit 2; }

# soffice <folder> <file>: one headless conversion with the folder as home and profile.
soffice_pdf() {
  (cd "$1" && HOME=$1 soffice "-env:UserInstallation=file://$1/profile" --headless --convert-to pdf \
    --outdir "$1" "$2" 2>&1)
}

# The installation's identity: a new LibreOffice (an upgrade) is a first start again.
installed=$(stat -L -c '%i %Y' "$(command -v soffice)" /usr/lib/libreoffice/program/soffice.bin 2>/dev/null | tr '\n' ' ')
stamp=${TMPDIR:-/tmp}/quav-libreoffice-started
exec 9>"${TMPDIR:-/tmp}/quav-libreoffice-started.lock"
flock 9
if [[ ! -f $stamp || $(cat "$stamp") != "$installed" ]]; then
  first=$(mktemp -d)
  # A one-page presentation in the flat OpenDocument form, so that Impress itself starts too.
  cat >"$first/first.fodp" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.presentation">
  <office:body><office:presentation><draw:page draw:name="first"/></office:presentation></office:body>
</office:document>
EOF
  started=$(soffice_pdf "$first" first.fodp)
  if [[ -f $first/first.pdf ]]; then
    printf '%s' "$installed" >"$stamp"
  else
    # Said, not failed: the conversion below is what the test judges.
    echo "libreoffice_pdf: LibreOffice's first start made no PDF: $started"
  fi
  rm -rf "$first"
fi
flock -u 9

pdf=$folder/${file%.*}.pdf
output=$(soffice_pdf "$folder" "$file")
status=$?
# LibreOffice prints "convert <file> -> <pdf>" once it has opened the file, and "source file
# could not be loaded" when it could not: either way it got to our file, and what it did with it
# is the test's to judge. Ended before both, it crashed as it started; that gets one more start,
# with a new profile, and says so.
if [[ ! -f $pdf ]] && ! grep -q -e '^convert ' -e 'source file could not be loaded' <<<"$output"; then
  echo "libreoffice_pdf: LibreOffice ended (exit $status) before it opened $file; starting it once more with a new profile. It said:"
  printf '%s\n' "$output"
  rm -rf "$folder/profile"
  output=$(soffice_pdf "$folder" "$file")
  status=$?
fi
printf '%s\n' "$output"
exit "$status"
