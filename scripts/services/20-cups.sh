# A private CUPS scheduler on its own socket in the services folder, with its own configuration,
# spool, cache, state and logs there, and one queue, TrovenaLabels, whose jobs go to /dev/null and
# complete at once. CUPS_SERVER points lp, lpstat and lpadmin at it, so the machine's own CUPS and
# its queues are never touched.
cups_dir="$TROVENA_SERVICES_DIR/cups"
mkdir -p "$cups_dir/conf" "$cups_dir/spool" "$cups_dir/cache" "$cups_dir/state" "$cups_dir/log" "$cups_dir/tmp"
cups_socket="$cups_dir/cups.sock"

cat >"$cups_dir/conf/cupsd.conf" <<EOF
Listen $cups_socket
LogLevel warn
Browsing No
DefaultShared No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

# As root the scheduler runs its helpers as lp; otherwise as the current user, who then also
# administers it.
cups_identity=""
if [ "$(id -u)" -ne 0 ]; then
  cups_identity="User $(id -un)
Group $(id -gn)"
fi
cat >"$cups_dir/conf/cups-files.conf" <<EOF
ServerRoot $cups_dir/conf
RequestRoot $cups_dir/spool
CacheDir $cups_dir/cache
StateDir $cups_dir/state
TempDir $cups_dir/tmp
AccessLog $cups_dir/log/access_log
ErrorLog $cups_dir/log/error_log
PageLog $cups_dir/log/page_log
SystemGroup $(id -gn)
FileDevice Yes
Sandboxing relaxed
$cups_identity
EOF

cupsd -f -c "$cups_dir/conf/cupsd.conf" -s "$cups_dir/conf/cups-files.conf" >"$cups_dir/log/cupsd.out" 2>&1 &
service_pids+=($!)
export CUPS_SERVER="$cups_socket"
for _ in $(seq 200); do
  [ -S "$cups_socket" ] && lpstat -r 2>/dev/null | grep -q 'is running' && break
  sleep 0.05
done
if ! lpadmin -p TrovenaLabels -E -v file:///dev/null; then
  echo "20-cups.sh: the private CUPS scheduler did not start:" >&2
  cat "$cups_dir/log/cupsd.out" "$cups_dir/log/error_log" >&2 2>/dev/null || true
  exit 1
fi
export TROVENA_TEST_PRINTER=TrovenaLabels
