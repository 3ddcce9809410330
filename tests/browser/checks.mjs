// The browser test's tally: every check counts, every failed one is printed.
export const tally = { passed: 0, failed: 0 };

export function check(ok, what) {
  if (ok) {
    tally.passed++;
  } else {
    tally.failed++;
    console.log(`FAILED: ${what}`);
  }
  return ok;
}
