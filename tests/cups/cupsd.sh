#!/bin/sh
# Private CUPS scheduler for tests and the demo: its own ServerRoot and
# ServerBin tree, listening only on a unix socket, stopped by its PID.
#
#   cupsd.sh start ROOT [NAME=VALUE ...]   build ROOT, start cupsd, print its PID
#   cupsd.sh stop ROOT                      stop the cupsd started on ROOT
#   cupsd.sh ppd NICKNAME FILE              write a minimal PPD with that *NickName
#
# Clients reach it with CUPS_SERVER=ROOT/run/cups.sock. Each NAME=VALUE becomes
# a SetEnv line (CUPS 2.4 reads SetEnv only from cups-files.conf), so filters
# see QVR7M_DRIVER_DIR, QVR7M_CACHE_DIR and the like. Needs root: cupsd drops
# filters and backends to user lp, which must be able to read the tree.
set -eu

usage() {
  echo "usage: $0 start ROOT [NAME=VALUE ...] | stop ROOT | ppd NICKNAME FILE" >&2
  exit 2
}

[ $# -ge 2 ] || usage
command=$1
root=$2
shift 2

# True while the process runs. A cupsd that has ended but is not yet reaped
# (its parent, the start call, has gone, so init reaps it when it gets round
# to it) counts as ended.
running() {
  [ -r "/proc/$1/stat" ] || { kill -0 "$1" 2>/dev/null; return; }
  state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

stop() {
  pidfile=$root/run/cupsd.pid
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  rm -f "$pidfile"
  kill -TERM "$pid" 2>/dev/null || return 0
  # cupsd finishes its jobs' bookkeeping before leaving; give it a moment.
  i=0
  while running "$pid" && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  kill -KILL "$pid" 2>/dev/null || true
}

start() {
  [ "$(id -u)" -eq 0 ] || { echo "$0: cupsd needs root" >&2; exit 3; }
  cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  [ -x "$cupsd" ] || { echo "$0: cupsd is not installed" >&2; exit 3; }
  cupslib=/usr/lib/cups

  mkdir -p "$root"
  root=$(cd "$root" && pwd)
  # Filters and backends run as lp: every folder on the way must be
  # searchable by others (mktemp -d makes 0700).
  chmod 0755 "$root"
  (
    cd "$root"
    mkdir -p etc/ppd etc/ssl lib/filter lib/daemon spool/tmp cache run log out
    chmod 0755 etc etc/ppd etc/ssl lib lib/filter lib/daemon spool cache run log
    chmod 1777 spool/tmp out
  )

  for d in backend cgi-bin notifier monitor driver; do
    [ -e "$cupslib/$d" ] && ln -sfn "$cupslib/$d" "$root/lib/$d"
  done
  ln -sf "$cupslib"/daemon/* "$root/lib/daemon/"
  # cupsd runs every child through cups-exec and checks that file itself.
  rm -f "$root/lib/daemon/cups-exec"
  install -m 0755 "$cupslib/daemon/cups-exec" "$root/lib/daemon/cups-exec"
  ln -sf "$cupslib"/filter/* "$root/lib/filter/"
  for f in /etc/cups/*.convs /etc/cups/*.types; do
    [ -e "$f" ] && cp "$f" "$root/etc/"
  done

  {
    echo "ServerRoot $root/etc"
    echo "ServerBin $root/lib"
    echo "DataDir /usr/share/cups"
    echo "RequestRoot $root/spool"
    echo "TempDir $root/spool/tmp"
    echo "CacheDir $root/cache"
    echo "StateDir $root/run"
    echo "ErrorLog $root/log/error_log"
    echo "AccessLog $root/log/access_log"
    echo "PageLog $root/log/page_log"
    echo "FileDevice Yes"
    echo "SystemGroup root"
    echo "Sandboxing Relaxed"
    for pair in "$@"; do
      echo "SetEnv ${pair%%=*} ${pair#*=}"
    done
  } >"$root/etc/cups-files.conf"

  cat >"$root/etc/cupsd.conf" <<CONF
LogLevel debug
Listen $root/run/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
ErrorPolicy abort-job
JobRetryLimit 0
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  : >"$root/etc/printers.conf"
  chmod 0644 "$root/etc/cupsd.conf" "$root/etc/cups-files.conf" "$root/etc/printers.conf"

  stop
  "$cupsd" -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" </dev/null >"$root/log/stdout" 2>&1 &
  pid=$!
  echo "$pid" >"$root/run/cupsd.pid"
  # Ready once the socket accepts requests.
  i=0
  while [ $i -lt 200 ]; do
    if ! running "$pid"; then
      echo "$0: cupsd exited; see $root/log" >&2
      cat "$root/log/stdout" "$root/log/error_log" >&2 2>/dev/null || true
      rm -f "$root/run/cupsd.pid"
      exit 1
    fi
    if [ -S "$root/run/cups.sock" ] && CUPS_SERVER="$root/run/cups.sock" lpstat -r >/dev/null 2>&1; then
      echo "$pid"
      return 0
    fi
    sleep 0.05
    i=$((i + 1))
  done
  echo "$0: cupsd did not come up; see $root/log" >&2
  stop
  exit 1
}

# A PPD with nothing but what cupsd needs to accept a queue: the NickName is
# the queue's printer-make-and-model, kept byte for byte (trailing blanks too).
# No *cupsFilter: raw jobs reach the backend unchanged.
ppd() {
  nickname=$1
  cat >"$root" <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QVRTEST.PPD"
*Manufacturer: "Vantor"
*Product: "(Test)"
*ModelName: "Test printer"
*ShortNickName: "Test printer"
*NickName: "$nickname"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter/Letter: "612 792"
PPD
  chmod 0644 "$root"
}

case $command in
  start) start "$@" ;;
  stop) stop ;;
  ppd) [ $# -eq 1 ] || usage; nickname=$root; root=$1; ppd "$nickname" ;;
  *) usage ;;
esac
