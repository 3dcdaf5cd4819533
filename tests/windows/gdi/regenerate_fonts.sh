#!/bin/sh
# Renders the built-in fonts again and compares them with the committed
# data byte for byte; skips (77) when a source font is not installed.
#   regenerate_fonts.sh <make_gdi_fonts> <font folder> <windows/gdi> <scratch folder>
tool=$1 fonts=$2 source=$3 scratch=$4
for file in truetype/liberation2/LiberationSans-Regular.ttf truetype/liberation2/LiberationSans-Bold.ttf \
    truetype/liberation2/LiberationSerif-Regular.ttf truetype/liberation2/LiberationSerif-Bold.ttf \
    truetype/dejavu/DejaVuSans.ttf truetype/dejavu/DejaVuSans-Bold.ttf \
    truetype/dejavu/DejaVuSansCondensed.ttf truetype/dejavu/DejaVuSansCondensed-Bold.ttf \
    opentype/terminus/terminus-normal.otb X11/misc/8x13.pcf.gz; do
    if [ ! -f "$fonts/$file" ]; then
        echo "$fonts/$file is not installed"
        exit 77
    fi
done
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
"$tool" "$fonts" "$source/builtin_fonts.LICENSE" "$scratch" || exit 1
for family in liberation terminus fixed dejavu; do
    cmp "$source/builtin_fonts_$family.cpp" "$scratch/builtin_fonts_$family.cpp" || exit 1
done
