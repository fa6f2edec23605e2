# Sourced by start-local-service and stop-local-service: the local service's data folder, and the
# service that runs on it. One service per folder: it holds the folder's lock for as long as it runs
# (an flock on local-service.lock, inherited from the start), and its pid is in local-service.pid.
local_service_dir="${XDG_DATA_HOME:-$HOME/.local/share}/io.trovena.local-service"
local_service_pid_file="$local_service_dir/local-service.pid"
local_service_lock_file="$local_service_dir/local-service.lock"

# The pid of the local service that runs on this folder, from the pid file; fails when none does.
# The pid counts only while its process is that service (the pid may have been reused since).
local_service_pid() {
  local pid args=() i data=""
  pid=$(cat "$local_service_pid_file" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  mapfile -d '' -t args 2>/dev/null <"/proc/$pid/cmdline" || return 1
  ((${#args[@]} > 1)) && [[ ${args[1]} == */local-service/bin/local-service.mjs ]] || return 1
  for ((i = 2; i + 1 < ${#args[@]}; i++)); do
    [ "${args[i]}" = --data ] && data=${args[i + 1]}
  done
  [ "$data" = "$local_service_dir" ] || return 1
  echo "$pid"
}

# The port that local service $1 listens on, from its command line (the last --port wins).
local_service_port() {
  local args=() i port=3800
  mapfile -d '' -t args 2>/dev/null <"/proc/$1/cmdline" || true
  for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
      --port) ((i + 1 < ${#args[@]})) && port=${args[i + 1]} ;;
      --port=*) port=${args[i]#--port=} ;;
    esac
  done
  echo "$port"
}
