#!/bin/sh
# A stand-in for pppd in the dial-up tests (chosen with ORVIK_PPPD): it writes the log lines of a
# real pppd dial, as pppd 2.4.9 writes them with nodetach, and ends with that dial's exit status.
#   ORVIK_FAKE_PPPD_SCENE  which dial: connect, nocarrier, badpassword, lcp, slow, stubborn
#   ORVIK_FAKE_PPPD_DIR    where it leaves its pid, its arguments (one a line) and the password it
#                          read from descriptor 3 (passwordfd 3); "hangup" appearing there makes a
#                          standing connection end with "Modem hangup"
dir=${ORVIK_FAKE_PPPD_DIR:?}
echo $$ > "$dir/pid.new" && mv "$dir/pid.new" "$dir/pid"
printf '%s\n' "$@" > "$dir/args"
cat <&3 > "$dir/password"

say() { for line in "$@"; do printf '%s\n' "$line"; sleep 0.02; done; }

chat_connects() {
  say "Plugin passwordfd.so loaded." "abort on (BUSY)" "abort on (NO CARRIER)" "send (AT^M)" "expect (OK)" \
      "AT^M^M" "OK" " -- got it" "" "send (ATDT#777^M)" "expect (CONNECT)" "^M" "ATDT#777^M^M" "CONNECT" \
      " -- got it" "" "Serial connection established." "Using interface ppp0" "Connect: ppp0 <--> $7"
}

stopped() {
  say "Terminating on signal 15" "Connect time 0.1 minutes." "Sent 100 bytes, received 200 bytes." \
      "Connection terminated."
  exit 5
}

case ${ORVIK_FAKE_PPPD_SCENE:?} in
  connect)
    trap stopped TERM
    chat_connects "$@"
    say "PAP authentication succeeded" "local  IP address 10.141.22.87" "remote IP address 10.64.64.64"
    while [ ! -e "$dir/hangup" ]; do sleep 0.02; done
    say "Modem hangup" "Connect time 0.1 minutes." "Sent 100 bytes, received 200 bytes." "Connection terminated."
    exit 16
    ;;
  nocarrier)
    say "Plugin passwordfd.so loaded." "abort on (BUSY)" "abort on (NO CARRIER)" "send (ATDT#777^M)" \
        "expect (CONNECT)" "^M" "NO CARRIER" " -- failed" "Failed (NO CARRIER)" "Connect script failed"
    exit 8
    ;;
  badpassword)
    chat_connects "$@"
    say "Remote message: Authentication failure" "PAP authentication failed" "Connection terminated."
    exit 19
    ;;
  lcp)
    chat_connects "$@"
    say "LCP: timeout sending Config-Requests" "Connection terminated."
    exit 10
    ;;
  slow)
    # Never gets anywhere; stops on SIGTERM as pppd does.
    trap stopped TERM
    say "Plugin passwordfd.so loaded." "abort on (BUSY)" "send (ATDT#777^M)" "expect (CONNECT)"
    while :; do sleep 0.02; done
    ;;
  stubborn)
    # Takes no notice of SIGTERM.
    trap '' TERM
    chat_connects "$@"
    while :; do sleep 0.02; done
    ;;
esac
exit 1
