# Shared by scripts/build.sh, test.sh and sanitize.sh (sourced, not run).
#
# korvel_configure <build dir> <cmake options...>
#   Configures the build folder when it is new or its options changed; an
#   existing one reconfigures itself when a CMakeLists.txt changes.
# korvel_build <build dir> <minutes> [targets...]
#   Builds with one progress line that updates (on a terminal; every tenth
#   otherwise) instead of the compiler's output, which goes to
#   <build dir>/build.log. <minutes> is how long a first build of these
#   targets takes on 2 cores, said when the folder is new ("" says nothing). When the build
#   fails, the failed steps are printed in full.

# ccache may cache precompiled headers and the files the build generates.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
KORVEL_JOBS="${KORVEL_JOBS:-$(nproc)}"

korvel_configure() {
  local dir=$1
  shift
  local wanted="$*"
  if [ -f "$dir/build.ninja" ] && [ "$(cat "$dir/.korvel-options" 2>/dev/null)" = "$wanted" ]; then
    return 0
  fi
  KORVEL_NEW_BUILD=1
  mkdir -p "$dir"
  if ! cmake -S "$KORVEL_ROOT" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    echo "build: configuring $dir failed (log above, kept in $dir/configure.log)" >&2
    return 1
  fi
  printf '%s' "$wanted" >"$dir/.korvel-options"
}

korvel_build() {
  local dir=$1 minutes=$2
  shift 2
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  if [ -n "${KORVEL_NEW_BUILD:-}" ]; then
    local about=""
    [ -n "$minutes" ] && about=": about $minutes min on 2 cores, less with more"
    echo "build: first build in ${dir#"$KORVEL_ROOT"/}$about ($KORVEL_JOBS jobs here);" \
      "later builds redo only what changed."
  fi
  local log="$dir/build.log" tty=0 shown=-1 start=$SECONDS
  [ -t 1 ] && tty=1
  : >"$log"
  set +e
  NINJA_STATUS='@korvel %f %t @' cmake --build "$dir" -j"$KORVEL_JOBS" "${targets[@]}" 2>&1 |
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      case "$line" in
      '@korvel '*'Re-checking globbed'* | '@korvel '*'Re-running CMake'*) ;; # not the build's steps
      '@korvel '*)
        read -r _ finished total _ <<<"$line"
        pct=$((finished * 100 / total))
        mins=$(((SECONDS - start) / 60))
        if [ $tty = 1 ]; then
          printf '\r\033[Kbuild: %d%% (%d of %d steps, %d min)' "$pct" "$finished" "$total" "$mins"
        elif [ $((pct / 10)) -ne $shown ]; then
          shown=$((pct / 10))
          echo "build: $pct% ($finished of $total steps, $mins min)"
        fi
        ;;
      esac
    done
  local status=${PIPESTATUS[0]}
  set -e
  if [ $tty = 1 ] && grep -q '^@korvel ' "$log"; then printf '\r\033[K'; fi
  if [ "$status" -ne 0 ]; then
    # Everything but the progress lines: the failed commands and their output.
    grep -v '^@korvel ' "$log" | awk '/^FAILED: /{p=1} p' >&2
    echo "build: failed (the whole log is $log)" >&2
    return "$status"
  fi
}
