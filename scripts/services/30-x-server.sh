# A virtual X server for the tests that open real windows, on the first free display from :90.
xvfb_display=90
while [ -e "/tmp/.X${xvfb_display}-lock" ] || [ -e "/tmp/.X11-unix/X${xvfb_display}" ]; do
  xvfb_display=$((xvfb_display + 1))
done
Xvfb ":$xvfb_display" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$TROVENA_SERVICES_DIR/xvfb.log" 2>&1 &
service_pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${xvfb_display}" ] && break; sleep 0.05; done
export DISPLAY=":$xvfb_display"
export NO_AT_BRIDGE=1
