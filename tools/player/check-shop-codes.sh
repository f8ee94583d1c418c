#!/usr/bin/env bash
# The shop sample's redeem keypad through the shipped player against torvo_testserver --cloud: the
# services manager on the shop's services object and a payment catalog (both given to the data builder
# on its command line), the services on the server's http URL (TORVO_SERVICES_SERVER, the sample
# application's secret) and one reward code on the server (granting the first power-up pack). The pilot
# (TORVO_SHOP_PART=codes) types the code key by key once the purchase manager and the code service are
# ready, waits for the check, confirms and waits for the grant. Prints the run's output and "exit code N".
# Usage: check-shop-codes.sh <testserver> <databuilder> <player> <shop.txt> <bundle> <code> <product>
. "$(dirname "$0")/testserver.sh"
server=$1 builder=$2 player=$3 sample=$4 bundle=$5 code=$6 product=$7
rm -rf "$bundle" "$bundle".root "$bundle".keys
export TORVO_HWSTATS_URL=${TORVO_HWSTATS_URL:-https://127.0.0.1:9/HWStats.cgi}
services=$(sed -n 's/^scripted\.1 = Services | \(.*\)$/\1/p' "$sample")
if [ -z "$services" ]; then
  echo "no services object in $sample"
  exit 1
fi
catalog='{"products":[{"productId":"'"$product"'","productType":"CONSUMABLE","referencePrice":0.99}]}'
if ! "$builder" "$sample" "$bundle" "scripted.1=Services | $services OnlineServicesManager" \
  "textasset.5=com.torvo.vehicles.catalog.ios | text | $catalog" >"$bundle.log" 2>&1; then
  cat "$bundle.log"
  echo "data builder failed"
  exit 1
fi
start_testserver "$server" --cloud --reward-code "$code" "$product"
url=$server_url
read_testserver
TORVO_SERVICES_SERVER=$url TORVO_SERVICES_SECRET=${TORVO_TESTSERVER_SECRET:-secret} TORVO_SHOP_PART=codes \
  TORVO_SHOP_CODE=$code TORVO_APP_ROOT="$PWD/$bundle.root" TORVO_KEYCHAIN_DIR="$PWD/$bundle.keys" \
  "$player" --bundle "$bundle" --frames 100000 -batchmode 2>&1
echo "exit code $?"
stop_testserver
# The player's own code is the "exit code" line; the reader may have ended before it was stopped.
exit 0
