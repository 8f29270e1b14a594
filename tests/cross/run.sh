#!/usr/bin/env bash
# Cross-builds both programs and the tests for Debian's arm64, armhf, i386 and s390x (the
# big-endian one) with Debian's cross compilers, runs the tests under qemu-user, and checks the
# arm64 and armhf packages: the architecture and dependencies, lintian and the hardening
# (tests/install/lintian_test.sh), and, unpacked and run under the emulator, a description of
# freedoom2.wad that is byte for byte the one the build machine's own briska writes.
#
#   bash tests/cross/run.sh              every architecture
#   bash tests/cross/run.sh ARCH...      only those
#
# Each architecture runs the whole unit and end-to-end suite (the shell tests, which run the
# build machine's tools beside the programs, only natively). Each build goes to build-ARCH (the
# preset's); the native programs to compare with come from BUILD_DIR (build by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
all=(arm64 armhf i386 s390x)
architectures=("${@:-${all[@]}}")
packaged=" arm64 armhf "
bash "$top/tests/install-packages.sh"
bash "$top/tests/install-packages.sh" --cross

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
wad=/usr/share/games/doom/freedoom2.wad

# The description the build machine's briska writes, console and file.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON \
  -DSANITIZERS= >/dev/null
cmake --build "$build" --target briska >/dev/null
mkdir "$scratch/native"
(cd "$scratch/native" && "$build/wad_description/briska" "$wad" >console </dev/null)

failures=0
for architecture in "${architectures[@]}"; do
  binary_dir=$top/build-$architecture
  # shellcheck disable=SC2016 # the toolchain file's own variable names
  triplet=$(sed -n 's/^set(CROSS_TRIPLET \(.*\))$/\1/p' "$top/cmake/debian-$architecture.cmake")
  qemu=qemu-$(sed -n 's/^set(QEMU_TARGET \(.*\))$/\1/p' "$top/cmake/debian-$architecture.cmake")-static

  # The target's character set modules, from Debian's C library for it, and its zlib (the
  # library and its headers), fetched once and unpacked into one tree. They lie under Debian's
  # multiarch name, which for i386 (i386-linux-gnu) is not the compiler's triplet
  # (i686-linux-gnu). Unpacked rather than installed: a library of another architecture
  # installs only at the very version of the machine's own, which the archive may not carry for
  # every architecture (s390x's zlib lags behind the security updates).
  # The tree lies in the scratch directory, which every user may enter, not in the build tree:
  # the tests run briska as "nobody" too, and the emulator loads the target's zlib from here
  # for it, wherever the checkout is (below a directory of mode 700, say).
  multiarch=$(dpkg-architecture -a "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
  target_root=$scratch/target-$architecture
  gconv=$target_root/usr/lib/$multiarch/gconv
  if [[ ! -d $gconv || ! -e $target_root/lib/$multiarch/libz.so.1 ]]; then
    mkdir -p "$target_root"
    # apt finds a package of another architecture once dpkg knows that architecture.
    if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
      dpkg --add-architecture "$architecture"
      apt-get update -qq </dev/null >/dev/null 2>&1 || { echo "cross: apt-get update failed"; exit 1; }
    fi
    for package in libc6 zlib1g zlib1g-dev; do
      (cd "$scratch" && apt-get download "$package:$architecture" >/dev/null 2>&1) ||
        { echo "cross: cannot fetch $package:$architecture"; exit 1; }
      dpkg-deb -x "$scratch/${package}_"*"_$architecture.deb" "$target_root"
      rm -f "$scratch/${package}_"*.deb
    done
    [[ -d $gconv ]] || { echo "cross: libc6:$architecture has no $multiarch/gconv"; exit 1; }
    [[ -e $target_root/lib/$multiarch/libz.so.1 && -e $target_root/usr/include/zlib.h ]] ||
      { echo "cross: zlib1g:$architecture has no $multiarch/libz.so.1, or zlib1g-dev no zlib.h"; exit 1; }
  fi

  log=$scratch/$architecture.log
  echo "=== $architecture: build"
  if ! { (cd "$top" && cmake --preset "$architecture" -DTARGET_GCONV_PATH="$gconv" \
    -DTARGET_LIBRARY_ROOT="$target_root") &&
    cmake --build "$binary_dir" --parallel; } >"$log" 2>&1; then
    cat "$log"
    failures=$((failures + 1))
    continue
  fi
  echo "=== $architecture: tests under $qemu"
  # Under the emulator a failed test gets a second try: qemu-user now and then leaves a forked
  # child spinning before its exec, which says nothing of the programs. Every test that needed
  # it is named, with the output of its first try. The native, sanitized and Windows runs give
  # no second try.
  if ctest --test-dir "$binary_dir" --output-on-failure --parallel "$(nproc)" \
    --repeat until-pass:2 >"$log" 2>&1; then
    grep -E 'tests passed, |\(Skipped\)$' "$log"
    # A first try's output runs from its result line to the next result, start or summary.
    awk -v architecture="$architecture" '
      /Test +#[0-9]+: |^ *Start +[0-9]+: |tests passed, / { shown = 0 }
      /^[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)/ {
        print "cross: " architecture ": passed on its second try: " $4; shown = 1; next }
      shown' "$log"
  else
    grep -vE '^ *(Start +[0-9]+: |[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed )' "$log"
    failures=$((failures + 1))
  fi

  [[ $packaged == *" $architecture "* ]] || continue
  echo "=== $architecture: package"
  rm -rf "$scratch/deb"
  if ! (cd "$scratch" && cpack -G DEB --config "$binary_dir/CPackConfig.cmake" -B "$scratch/deb") \
    >"$log" 2>&1; then
    cat "$log"
    failures=$((failures + 1))
    continue
  fi
  deb=$scratch/deb/briska-quillor_1.1b_$architecture.deb
  problems=()
  [[ -f $deb ]] || { echo "FAIL no $deb"; failures=$((failures + 1)); continue; }
  [[ $(dpkg-deb -f "$deb" Architecture) == "$architecture" ]] ||
    problems+=("Architecture is $(dpkg-deb -f "$deb" Architecture)")
  [[ $(dpkg-deb -f "$deb" Depends) == "libc6 (>= "*"), zlib1g (>= "*")" ]] ||
    problems+=("Depends is '$(dpkg-deb -f "$deb" Depends)'")
  bash "$top/tests/install/lintian_test.sh" --deb "$deb" "$top" || problems+=("lintian")
  # Unpacked and run under the emulator, as on the board's machine.
  dpkg-deb -x "$deb" "$scratch/$architecture-root"
  mkdir "$scratch/$architecture-run"
  (cd "$scratch/$architecture-run" &&
    "$qemu" -L "/usr/$triplet" "$scratch/$architecture-root/usr/bin/briska" "$wad" >console </dev/null) ||
    problems+=("the unpacked briska failed")
  for file in console FILE_ID.DIZ; do
    cmp -s "$scratch/native/$file" "$scratch/$architecture-run/$file" ||
      problems+=("$file of freedoom2.wad differs from the build machine's")
  done
  if ((${#problems[@]} > 0)); then
    printf 'FAIL %s package: %s\n' "$architecture" "${problems[@]}"
    failures=$((failures + 1))
  else
    echo "$architecture package: $(dpkg-deb -f "$deb" Depends), describes freedoom2.wad as the build machine does"
  fi
done

if ((failures > 0)); then
  echo "cross: $failures architecture step(s) failed"
  exit 1
fi
echo "cross: ${architectures[*]} built and tested under emulation"
