# The start the test scripts share (sourced, not run): a scratch folder in
# $tmp removed on exit, and fail, which tells a failure and counts it in
# $failures.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
