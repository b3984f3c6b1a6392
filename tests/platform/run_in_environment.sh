#!/usr/bin/env bash
# Runs the driver's suites for one environment in that environment:
#   run_in_environment.sh ENVIRONMENT <guard> <platform_environment_tests.exe> FILTER
# The environment (its display, prefix and server) is made first and ended on
# every way out of this script.
set -euo pipefail
environment=$1 guard=$2 driver=$3 filter=$4
source "$(dirname "$0")/../../scripts/wine-platform-env.sh"
trap stop_platform_env EXIT
start_platform_env "$environment"
"$guard" "$driver" --gtest_filter="$filter"
