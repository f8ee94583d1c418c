xÚãZÇÈ%\’Ÿš§[œš\”Z¢k nj$dÈÅ™Z–šW¢` o $cd`h¦k`ªk`bhjebjeh¤glbªm`l` ÅÆÅ˜-Äh€¬Å(-†ÈZŒˆÒbÄ…á`C4’î`CÒlH¬ƒ
yIo