# Shared settings of ./run, ./test and the scripts under tools/ (sourced, not run).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The device search and every test stay on this machine unless told otherwise.
export HOVRA_SEARCH_ADDRESS="${HOVRA_SEARCH_ADDRESS:-127.0.0.1}"
