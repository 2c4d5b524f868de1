# The source asset files, in the order of the embedded tables (image and sound numbers).
set(ZOR_ASSET_IMAGES
  rock.pgm            # 0
  ground.pgm          # 1
  sky.pgm             # 2, also the canopy
  tail.pgm            # 3
  rear_hull.pgm       # 4
  front_hull.pgm      # 5
  pods.pgm            # 6
  title_logo.pgm      # 7, shown first
  title_keys_p.pgm    # 8, second
  title_keys_q.pgm    # 9, third
  title_scoring.pgm   # 10, fifth
  title_network.pgm   # 11, sixth
  title_start.pgm)    # 12, fourth
set(ZOR_ASSET_SOUNDS
  title_tune.wav      # 0
  warp.wav            # 1
  shot.wav            # 2
  explosion.wav       # 3
  thrust.wav          # 4
  extra_life.wav)     # 5
set(ZOR_ASSET_MODEL ship.txt)
set(ZOR_ASSET_ICON icon.png)
