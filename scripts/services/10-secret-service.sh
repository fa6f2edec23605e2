# An unlocked Secret Service (gnome-keyring) on the private session bus, keeping its keyrings in
# the services folder so the user's own keyrings are never touched.
mkdir -p "$TROVENA_SERVICES_DIR/keyrings"
eval "$(printf 'trovena-test' | XDG_DATA_HOME="$TROVENA_SERVICES_DIR/keyrings" \
  gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
export GNOME_KEYRING_CONTROL
