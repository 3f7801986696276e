# Sourced by the wheel's scripts: debian_apt DIR TYPE [ARCH] readies apt in
# DIR with a source list of its own, so that the machine's apt set-up is left
# as it is: every deb822 entry of the machine that Debian's archive key signs,
# as TYPE (deb or deb-src) lines, for ARCH when named. Then
# `apt-get "${apt_options[@]}" ...` fetches from that list, into DIR/cache for
# packages, with DIR/status as the list of what counts as installed.
debian_apt() {
  local dir=$1 type=$2 arch=${3:-}
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/parts"
  [ -f "$dir/status" ] || : > "$dir/status"
  awk -v type="$type" -v arch="${arch:+arch=$arch }" 'BEGIN { RS = ""; FS = "\n" }
       /debian-archive-keyring/ {
         uris = suites = components = key = ""
         for (i = 1; i <= NF; i++) {
           split($i, field, ": *")
           value = substr($i, index($i, ":") + 1); sub(/^ */, "", value)
           if (field[1] == "URIs") uris = value
           if (field[1] == "Suites") suites = value
           if (field[1] == "Components") components = value
           if (field[1] == "Signed-By") key = value
         }
         n = split(suites, suite, " ")
         for (j = 1; j <= n; j++) print type " [" arch "signed-by=" key "] " uris " " suite[j] " " components
       }' /etc/apt/sources.list.d/*.sources > "$dir/sources.list"
  [ -s "$dir/sources.list" ] || { echo "no Debian archive found in the apt sources"; return 1; }
  apt_options=(-o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/parts"
               -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o Dir::State::status="$dir/status"
               -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  if [ -n "$arch" ]; then
    apt_options+=(-o APT::Architecture="$arch" -o APT::Architectures::="$arch")
  fi
  apt-get "${apt_options[@]}" -qq update
}
